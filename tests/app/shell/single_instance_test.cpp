#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>


#include "app/shell/single_instance.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The first instance on a thread of its own with its own event loop, as it runs in its own
// process: a later start waits for its answer.
class FirstInstanceThread {
public:
    explicit FirstInstanceThread(const QString& socket) {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, socket] {
                instance_ = new SingleInstance(socket);
                claim_ = instance_->claim();
                QObject::connect(instance_, &SingleInstance::activationRequested, [this] { ++asked_; });
                QObject::connect(instance_, &SingleInstance::toggleRecordingRequested, [this] { ++toggled_; });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FirstInstanceThread() {
        QMetaObject::invokeMethod(
            &context_, [this] { delete instance_; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    FirstInstanceThread(const FirstInstanceThread&) = delete;
    FirstInstanceThread& operator=(const FirstInstanceThread&) = delete;

    SingleInstance::Claim claim() const { return claim_; }
    int asked() const { return asked_; }
    int toggled() const { return toggled_; }

private:
    QThread thread_;
    QObject context_;
    SingleInstance* instance_ = nullptr;
    SingleInstance::Claim claim_ = SingleInstance::Claim::notAnswering;
    std::atomic<int> asked_ = 0;
    std::atomic<int> toggled_ = 0;
};

TEST(SingleInstance, ALaterStartAsksTheFirstToComeForward) {
    test::TempDir dir;
    const QString socket = qpath(dir.path() / "instance");
    FirstInstanceThread first(socket);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    SingleInstance second(socket);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::handedOver);
    EXPECT_EQ(first.asked(), 1);
}

// A first instance whose event loop is stuck (here: it never gets to run while the later start
// waits on the same thread) takes the connection but never answers; the later start says so.
TEST(SingleInstance, AFirstInstanceThatDoesNotAnswerIsReported) {
    test::TempDir dir;
    const QString socket = qpath(dir.path() / "instance");
    SingleInstance first(socket);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    SingleInstance second(socket);
    second.setAnswerWait(100);
    EXPECT_EQ(second.claim(), SingleInstance::Claim::notAnswering);
}

// A socket file nobody listens on, as a crashed instance leaves it.
void leaveStaleSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// What may be at the socket's path before the first start: only a stale socket is ours to
// remove; a user's file or folder stays as it was and the instance listens next to it, where a
// later start finds it.
TEST(SingleInstance, OnlyAStaleSocketAtItsPlaceIsTakenOver) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> occupy;
        bool samePlace;
    };
    const Case cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"a stale socket", [](const fs::path& p) { leaveStaleSocket(p); }, true},
        {"a user's file", [](const fs::path& p) { test::writeFile(p, "notes"); }, false},
        {"a folder",
         [](const fs::path& p) {
             fs::create_directories(p);
             test::writeFile(p / "inside.txt", "kept");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path base = dir.path() / "instance";
        c.occupy(base);
        {
            SingleInstance first(qpath(base));
            ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
            EXPECT_EQ(first.socketPath() == qpath(base), c.samePlace) << first.socketPath().toStdString();
            if (!c.samePlace) {
                if (fs::is_directory(base)) {
                    EXPECT_EQ(test::readFile(base / "inside.txt"), "kept");
                } else {
                    EXPECT_EQ(test::readFile(base), "notes");
                }
            }
            // A later start goes the same way and finds the first (which answers on its thread
            // no more: the later start sees it there, busy).
            SingleInstance later(qpath(base));
            later.setAnswerWait(100);
            EXPECT_EQ(later.claim(), SingleInstance::Claim::notAnswering);
            EXPECT_EQ(later.socketPath(), first.socketPath());
        }
    }
}

// `lumivid --toggle-recording` against what it may find: only a listening instance of this
// user's hears it. A socket left by an instance that ended is no instance, and the next one
// takes its place.
TEST(SingleInstanceToggle, ReachesOnlyARunningInstanceOfThisUser) {
    enum class Found { nothing, running, staleSocket, anotherUsersInstance };
    const struct {
        const char* what;
        Found found;
        SingleInstance::Delivery delivery;
    } cases[] = {
        {"a running instance", Found::running, SingleInstance::Delivery::delivered},
        {"nothing", Found::nothing, SingleInstance::Delivery::notRunning},
        {"a stale socket", Found::staleSocket, SingleInstance::Delivery::notRunning},
        {"another user's instance", Found::anotherUsersInstance, SingleInstance::Delivery::notRunning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const QString socket = qpath(dir.path() / "instance");
        if (c.found == Found::staleSocket) leaveStaleSocket(dir.path() / "instance");
        std::unique_ptr<FirstInstanceThread> first;
        if (c.found == Found::running || c.found == Found::anotherUsersInstance)
            first = std::make_unique<FirstInstanceThread>(socket);
        SingleInstance command(socket);
        // Another user's socket is the same file as ours, seen by a command of someone else's.
        if (c.found == Found::anotherUsersInstance) command.setUser(::geteuid() + 1);
        EXPECT_EQ(command.deliver(SingleInstance::Request::toggleRecording), c.delivery);
        if (first) {
            EXPECT_EQ(first->toggled(), c.delivery == SingleInstance::Delivery::delivered ? 1 : 0);
        }
        if (c.found == Found::staleSocket) {
            // The next instance replaces the stale socket, and the command then reaches it.
            FirstInstanceThread next(socket);
            ASSERT_EQ(next.claim(), SingleInstance::Claim::claimed);
            EXPECT_EQ(command.deliver(SingleInstance::Request::toggleRecording),
                      SingleInstance::Delivery::delivered);
            EXPECT_EQ(next.toggled(), 1);
            EXPECT_EQ(next.asked(), 0) << "the command does not bring the window forward";
        }
    }
}

// A start as another user finds our socket at the first name: it is not talked to, and the
// start listens next to it.
TEST(SingleInstanceToggle, AnotherUsersSocketIsPassedBy) {
    test::TempDir dir;
    const QString socket = qpath(dir.path() / "instance");
    FirstInstanceThread first(socket);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    SingleInstance someoneElse(socket);
    someoneElse.setUser(::geteuid() + 1);
    EXPECT_EQ(someoneElse.claim(), SingleInstance::Claim::claimed);
    EXPECT_EQ(someoneElse.socketPath(), socket + "-2");
    EXPECT_EQ(first.asked(), 0);
}

// Whatever else arrives on the socket is dropped with the connection and does nothing.
TEST(SingleInstanceToggle, AnythingButARequestOfOursIsIgnored) {
    const QByteArray junk[] = {"rm -rf /\n", "show me\n", "toggle-recording now\n", "TOGGLE-RECORDING\n",
                               QByteArray(200, 'x')};
    test::TempDir dir;
    const QString socket = qpath(dir.path() / "instance");
    FirstInstanceThread first(socket);
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    for (const QByteArray& bytes : junk) {
        SCOPED_TRACE(bytes.left(30).toStdString());
        QLocalSocket client;
        client.connectToServer(socket);
        ASSERT_TRUE(client.waitForConnected(5000));
        client.write(bytes);
        ASSERT_TRUE(client.waitForBytesWritten(5000));
        // The instance hangs up once it has read it.
        EXPECT_TRUE(client.state() == QLocalSocket::UnconnectedState || client.waitForDisconnected(20000));
        EXPECT_TRUE(client.readAll().isEmpty()) << "no answer";
    }
    EXPECT_EQ(first.asked(), 0);
    EXPECT_EQ(first.toggled(), 0);
}

}  // namespace
}  // namespace lumivid
