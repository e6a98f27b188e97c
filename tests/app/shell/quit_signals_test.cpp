/*
 * Tests of QuitSignals. While a watcher exists, SIGTERM, SIGINT and SIGHUP are turned into
 * quitRequested on the event loop, and the earlier handler is restored when the watcher goes. Only
 * the first of two live watchers watches, and a second signal ends the process.
 */
#include <QApplication>

#include <csignal>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/quit_signals.h"
#include "shell_support.h"

namespace lumivid {
namespace {

// sigaction with a null new action only reads the current handler and changes nothing.
void (*handlerOf(int signal))(int) {
    struct sigaction current = {};
    sigaction(signal, nullptr, &current);
    return current.sa_handler;
}

TEST(QuitSignals, EachSignalIsToldOnTheEventLoopAndTheOldHandlerComesBack) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        const auto before = handlerOf(signal);
        {
            QuitSignals watcher;
            ASSERT_TRUE(watcher.isWatching());
            std::vector<int> told;
            QObject::connect(&watcher, &QuitSignals::quitRequested, [&told](int number) { told.push_back(number); });
            raise(signal);
            // The signal is emitted only once the event loop runs, which settle then lets it do.
            EXPECT_TRUE(told.empty()) << "nothing happens inside the handler";
            test::settle();
            EXPECT_EQ(told, std::vector<int>{signal});
        }
        EXPECT_EQ(handlerOf(signal), before);
    }
}

TEST(QuitSignals, OneWatcherAtATime) {
    QuitSignals first;
    QuitSignals second;
    EXPECT_TRUE(first.isWatching());
    EXPECT_FALSE(second.isWatching());
}

// Asked again while the first request winds the application down: the process ends at once,
// as the signal's own action would.
TEST(QuitSignalsDeathTest, ASecondSignalEndsTheProcess) {
    // The threadsafe style runs the child from a fresh start of the test program instead of
    // forking this process, which may have many threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit(0) is reached only if neither signal killed the process, and an exit with code 0 fails
    // KilledBySignal.
    EXPECT_EXIT(
        {
            QuitSignals watcher;
            raise(SIGTERM);
            raise(SIGTERM);
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace lumivid
