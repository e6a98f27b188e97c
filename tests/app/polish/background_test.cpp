#include <QApplication>
#include <QThreadPool>
#include <QTest>
#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/polish/background.h"
#include "app/polish/process_end.h"
#include "core/common/thread_handover.h"

namespace lumivid {
namespace {

// Holds the queue's one thread until released, so that what is asked meanwhile waits.
class Gate {
public:
    void hold(BackgroundQueue& queue) {
        queue.run(
            &receiver_, BackgroundPriority::userInitiated,
            [future = released_.get_future().share()] {
                future.wait();
                return 0;
            },
            [](int) {});
    }
    void release() { released_.set_value(); }

private:
    QObject receiver_;
    std::promise<void> released_;
};

// What the work saw and what the main thread was handed, in order.
struct Log {
    std::mutex mutex;
    std::vector<int> worked;
    std::vector<int> applied;

    std::function<int()> work(int value) {
        return [this, value] {
            const std::lock_guard lock(mutex);
            worked.push_back(value);
            return value;
        };
    }
    std::function<void(int)> apply() {
        return [this](int value) { applied.push_back(value); };
    }
};

void deliver(BackgroundQueue& queue) {
    queue.waitForDone();
    QApplication::processEvents();
}

TEST(BackgroundQueue, RequestsOfOneKeyWaitingTogetherBecomeTheLatest) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    Gate gate;
    gate.hold(queue);
    for (int save = 1; save <= 10; ++save) {
        queue.runLatest("reel", &receiver, BackgroundPriority::utility, log.work(save), log.apply());
    }
    gate.release();
    deliver(queue);
    EXPECT_EQ(log.worked, std::vector<int>{10});
    EXPECT_EQ(log.applied, std::vector<int>{10});
}

TEST(BackgroundQueue, ARequestRunningIsFollowedByTheLatestAskedMeanwhile) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    std::promise<void> started;
    std::promise<void> finish;
    queue.runLatest(
        "reel", &receiver, BackgroundPriority::utility,
        [&started, done = finish.get_future().share(), &log] {
            started.set_value();
            done.wait();
            return log.work(1)();
        },
        log.apply());
    started.get_future().wait();
    for (int save = 2; save <= 5; ++save) {
        queue.runLatest("reel", &receiver, BackgroundPriority::utility, log.work(save), log.apply());
    }
    finish.set_value();
    deliver(queue);
    EXPECT_EQ(log.worked, (std::vector<int>{1, 5}));
    EXPECT_EQ(log.applied, (std::vector<int>{1, 5})) << "in the order they ran";
}

// A request the user waits for (a card in view) does not wait behind work that only fills in,
// even when it replaces such a request of its key.
TEST(BackgroundQueue, AMoreUrgentRequestOvertakesTheQueuedLessUrgentOnes) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    Gate gate;
    gate.hold(queue);
    queue.run(&receiver, BackgroundPriority::utility, log.work(1), log.apply());
    queue.runLatest("reel", &receiver, BackgroundPriority::utility, log.work(2), log.apply());
    queue.runLatest("reel", &receiver, BackgroundPriority::userInitiated, log.work(3), log.apply());
    gate.release();
    deliver(queue);
    EXPECT_EQ(log.worked, (std::vector<int>{3, 1}));
}

// Work that lets go of what earlier work holds (a finished picture waiting for the disk) goes
// before every picture still to be made, however many are queued: otherwise a long scroll piles
// up a finished picture for every reel.
TEST(BackgroundQueue, ReleasingWorkGoesBeforeAllQueuedPictures) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    Gate gate;
    gate.hold(queue);
    for (int picture = 1; picture <= 3; ++picture) {
        queue.runLatest("picture:" + std::to_string(picture), &receiver, BackgroundPriority::userInitiated,
                        log.work(picture), log.apply());
    }
    queue.run(&receiver, BackgroundPriority::utility, log.work(4), log.apply());
    queue.runLatest("keep:1", &receiver, BackgroundPriority::release, log.work(10), log.apply());
    gate.release();
    deliver(queue);
    EXPECT_EQ(log.worked, (std::vector<int>{10, 1, 2, 3, 4}));
}

TEST(BackgroundQueue, KeysApartAndPlainRequestsAreNeverMerged) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    Gate gate;
    gate.hold(queue);
    queue.runLatest("a", &receiver, BackgroundPriority::utility, log.work(1), log.apply());
    queue.runLatest("b", &receiver, BackgroundPriority::utility, log.work(2), log.apply());
    queue.run(&receiver, BackgroundPriority::utility, log.work(3), log.apply());
    queue.run(&receiver, BackgroundPriority::utility, log.work(4), log.apply());
    gate.release();
    deliver(queue);
    std::sort(log.applied.begin(), log.applied.end());
    EXPECT_EQ(log.applied, (std::vector<int>{1, 2, 3, 4}));
}

TEST(BackgroundQueue, AReceiverGoneGetsNothing) {
    BackgroundQueue queue(1);
    Log log;
    auto receiver = std::make_unique<QObject>();
    Gate gate;
    gate.hold(queue);
    queue.runLatest("reel", receiver.get(), BackgroundPriority::utility, log.work(1), log.apply());
    receiver.reset();
    gate.release();
    deliver(queue);
    EXPECT_EQ(log.worked, std::vector<int>{1}) << "the work itself still runs";
    EXPECT_TRUE(log.applied.empty());
}

// Before the end: pictures waiting are dropped and new ones refused, while plain requests (a
// registration, a scan) run to their end; the end is told on the main thread after their
// results, and only once nothing runs.
TEST(BackgroundQueue, FinishKeepsPlainRequestsAndDropsWaitingPictures) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    Gate gate;
    gate.hold(queue);
    queue.runLatest("reel", &receiver, BackgroundPriority::utility, log.work(1), log.apply());
    queue.run(&receiver, BackgroundPriority::utility, log.work(2), log.apply());
    std::vector<int> order;
    queue.finish(&receiver, [&] { order = log.applied; });
    queue.runLatest("other", &receiver, BackgroundPriority::userInitiated, log.work(3), log.apply());
    queue.run(&receiver, BackgroundPriority::utility, log.work(4), log.apply());
    QApplication::processEvents();
    EXPECT_TRUE(order.empty()) << "not told while the queue's thread is held";
    gate.release();
    const QDeadlineTimer deadline(60000);
    while (order.empty() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(order, (std::vector<int>{2, 4})) << "the plain requests ran and were applied first";
    EXPECT_EQ(log.worked, (std::vector<int>{2, 4}));
}

// A result applied as the end draws near may ask for more work (a cancelled import's folder to
// remove): the end is told after that work and its result, even when the queue looked idle
// between the first request's end and its result.
TEST(BackgroundQueue, FinishWaitsForTheWorkAResultAsksFor) {
    BackgroundQueue queue(1);
    QObject receiver;
    Log log;
    std::vector<int> order;
    queue.run(&receiver, BackgroundPriority::utility, log.work(1), [&](int value) {
        log.applied.push_back(value);
        // The end's look at the queue comes now, while this result is being applied: the first
        // request has ended and the second is not asked for yet.
        queue.finish(&receiver, [&] { order = log.applied; });
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * BackgroundQueue::kFinishPollMs));
        // One pass of the event loop: the end's look is due and comes; what it hands over waits.
        QApplication::processEvents();
        queue.run(&receiver, BackgroundPriority::utility, log.work(2), log.apply());
    });
    const QDeadlineTimer deadline(60000);
    while (order.empty() && !deadline.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(order, (std::vector<int>{1, 2})) << "told after the work the first result asked for";
    EXPECT_EQ(log.worked, (std::vector<int>{1, 2}));
}

// Two owners finishing the same queue (the library's end and the application's) are both told.
TEST(BackgroundQueue, EveryFinishIsTold) {
    BackgroundQueue queue(1);
    QObject receiver;
    int told = 0;
    queue.finish(&receiver, [&told] { ++told; });
    queue.finish(&receiver, [&told] { ++told; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return told == 2; }, 5000)) << told;
}

TEST(BackgroundQueue, FinishTellsNobodyWhenTheReceiverIsGone) {
    BackgroundQueue queue(1);
    auto receiver = std::make_unique<QObject>();
    bool told = false;
    queue.finish(receiver.get(), [&told] { told = true; });
    receiver.reset();
    // A second finish, for a receiver still there, is told; the first is handed over with it
    // (or before it), so once the second is told the first has had its turn.
    QObject alive;
    bool secondTold = false;
    queue.finish(&alive, [&secondTold] { secondTold = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return secondTold; }, 5000));
    EXPECT_FALSE(told);
}


// A picture still being made when the application ends (a giant movie's key frame, which no
// stop reaches) is not waited for: neither the end's question nor the wait for the other
// requests holds for it, while those requests still run to their end.
TEST(BackgroundQueue, TheEndDoesNotWaitForAPictureBeingMade) {
    BackgroundQueue queue(2);
    QObject receiver;
    Log log;
    std::promise<void> pictureStarted;
    std::promise<void> pictureMayEnd;
    queue.runLatest(
        "reel", &receiver, BackgroundPriority::utility,
        [&pictureStarted, mayEnd = pictureMayEnd.get_future().share()] {
            pictureStarted.set_value();
            mayEnd.wait();
            return 1;
        },
        log.apply());
    pictureStarted.get_future().wait();
    EXPECT_EQ(DisposableWork::running(), 1) << "the picture counts itself while it runs";
    queue.run(&receiver, BackgroundPriority::utility, log.work(2), log.apply());
    queue.waitForPlainRequests();
    {
        const std::lock_guard lock(log.mutex);
        EXPECT_EQ(log.worked, std::vector<int>{2}) << "the plain request ran beside the picture";
    }
    bool told = false;
    queue.finish(&receiver, [&told] { told = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return told; }, 60000)) << "the end was told while the picture runs";
    EXPECT_EQ(DisposableWork::running(), 1);
    EXPECT_TRUE(ProcessEnd::waitUntilOnlyPicturesRun({&queue.pool()}));
    pictureMayEnd.set_value();
    queue.waitForDone();
    EXPECT_EQ(DisposableWork::running(), 0);
    EXPECT_FALSE(ProcessEnd::waitUntilOnlyPicturesRun({&queue.pool()})) << "nothing runs";
}

// The process's last step: it waits for the requests that are not pictures, running or still
// waiting for a thread, then ends at once, with the event loop's status, if a picture is still
// being made; with none, it leaves the end to the program as ever.
TEST(ProcessEndDeathTest, EndsAtOnceOnlyWhenAPictureIsLeft) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Picture { none, endless, brief };
    struct Case {
        const char* name;
        Picture picture;
        int threads;
    };
    const Case cases[] = {
        {"a picture still being made", Picture::endless, 2},
        {"nothing left", Picture::none, 2},
        {"a write waiting for the thread a picture holds", Picture::brief, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                QThreadPool pool;
                pool.setMaxThreadCount(c.threads);
                std::promise<void> started;
                std::atomic<bool> written{false};
                if (c.picture != Picture::none) {
                    startOnPool(pool, [&started, endless = c.picture == Picture::endless,
                                       left = std::make_shared<const DisposableWork::Left>()] {
                        const DisposableWork::Running picture;
                        started.set_value();
                        if (!endless) {
                            QThread::msleep(300);
                            return;
                        }
                        for (;;) QThread::sleep(1);
                    });
                    started.get_future().wait();
                }
                // A write that has not ended when the end comes is waited for, in every case.
                startOnPool(pool, [&written] {
                    QThread::msleep(50);
                    std::fputs("written", stderr);
                    std::fflush(stderr);
                    written = true;
                });
                {
                    ProcessEnd end([&pool] { return std::vector<QThreadPool*>{&pool}; });
                    end.setStatus(7);
                }
                // Only with nothing left does the program go on past the end.
                std::_Exit(c.picture == Picture::endless || !written ? 1 : 7);
            },
            ::testing::ExitedWithCode(7), "written");
    }
}

}  // namespace
}  // namespace lumivid
