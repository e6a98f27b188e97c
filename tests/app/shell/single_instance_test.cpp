#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>


#include "app/shell/instance_folder.h"
#include "app/shell/instance_guard.h"
#include "app/shell/instance_lock.h"
#include "app/shell/single_instance.h"
#include "shell/lock_in_child.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The first instance on a thread of its own with its own event loop, as it runs in its own
// process: a later start waits for its answer.
class FirstInstanceThread {
public:
    // `requestWaitMs`: how long it gives a client to ask (SingleInstance::setRequestWait);
    // `lockFault`: how its lock file fails (SingleInstance::setLockFault); `library`: the library
    // folder it guards (SingleInstance::guardLibrary).
    explicit FirstInstanceThread(const QString& socket, const QString& lockFile = {},
                                 int requestWaitMs = SingleInstance::kAnswerMs, InstanceLock::Fault lockFault = {},
                                 const QString& library = {}) {
        context_.moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(
            &context_,
            [this, socket, lockFile, requestWaitMs, lockFault, library] {
                instance_ = new SingleInstance(socket, lockFile);
                instance_->setRequestWait(requestWaitMs);
                instance_->setLockFault(lockFault);
                instance_->guardLibrary(library);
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

// The lines logged in lumivid.shell while it lives, from any thread.
class ShellLogLines {
public:
    ShellLogLines() { previousHandler() = qInstallMessageHandler(&ShellLogLines::keep); }
    ~ShellLogLines() {
        qInstallMessageHandler(previousHandler());
        const std::lock_guard lock(mutex());
        lines().clear();
    }
    ShellLogLines(const ShellLogLines&) = delete;
    ShellLogLines& operator=(const ShellLogLines&) = delete;

    bool has(const std::string& words) const {
        const std::lock_guard lock(mutex());
        for (const std::string& line : lines()) {
            if (line.find(words) != std::string::npos) return true;
        }
        return false;
    }
    std::string all() const {
        const std::lock_guard lock(mutex());
        std::string text;
        for (const std::string& line : lines()) text += line + '\n';
        return text;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (context.category != nullptr && std::strcmp(context.category, "lumivid.shell") == 0) {
            const std::lock_guard lock(mutex());
            lines().push_back(message.toStdString());
        }
        if (previousHandler() != nullptr) previousHandler()(type, context, message);
    }
    static std::mutex& mutex() {
        static std::mutex kept;
        return kept;
    }
    static std::vector<std::string>& lines() {
        static std::vector<std::string> kept;
        return kept;
    }
    static QtMessageHandler& previousHandler() {
        static QtMessageHandler handler = nullptr;
        return handler;
    }
};

// A socket of ours at `path`, connected, that gives up on a send or a read after 20 s rather
// than hold the test forever.
int connectToInstance(const fs::path& path) {
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{20, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(descriptor);
        return -1;
    }
    return descriptor;
}

// Sends all of `bytes`; false once the other end has gone (or the send's wait ran out).
bool sendAll(int descriptor, const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        const ssize_t now = ::send(descriptor, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0) return false;
        sent += static_cast<std::size_t>(now);
    }
    return true;
}

// The other end hung up: a send or a read said so (not a wait that ran out).
bool hungUpOn() { return errno == EPIPE || errno == ECONNRESET; }

// Something of this user's listening at the instance socket's name that does not answer as a
// running Lumivid does (or, to compare, does): it reads the request, then answers as told.
class FakeInstancePeer {
public:
    enum class Answers { rightly, never, trickling, withoutEnd, withAHugeLine };

    FakeInstancePeer(const fs::path& path, Answers answers) : answers_(answers) {
        listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        const bool bound = ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        EXPECT_TRUE(bound && ::listen(listening_, 8) == 0) << std::strerror(errno);
        thread_ = std::thread([this] { serve(); });
    }
    ~FakeInstancePeer() {
        stop_ = true;
        thread_.join();
        ::close(listening_);
    }
    FakeInstancePeer(const FakeInstancePeer&) = delete;
    FakeInstancePeer& operator=(const FakeInstancePeer&) = delete;

private:
    void serve() {
        while (!stop_) {
            pollfd waiting{listening_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) != 1) continue;
            const int peer = ::accept4(listening_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            timeval limit{20, 0};
            ::setsockopt(peer, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
            ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            talk(peer);
            ::close(peer);
        }
    }
    void talk(int peer) const {
        std::string request;
        char byte = 0;
        while (::recv(peer, &byte, 1, 0) == 1 && byte != '\n') request += byte;
        switch (answers_) {
            case Answers::rightly: sendAll(peer, request == "show" ? "shown\n" : "toggled\n"); break;
            case Answers::never: break;
            case Answers::trickling:
                while (::send(peer, "x", 1, MSG_NOSIGNAL) == 1)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                break;
            case Answers::withoutEnd:
                while (sendAll(peer, std::string(1 << 16, 'x'))) {
                }
                break;
            case Answers::withAHugeLine: sendAll(peer, std::string(1 << 20, 'x') + '\n'); break;
        }
        // Until the asking side hangs up.
        while (::recv(peer, &byte, 1, 0) > 0) {
        }
    }

    Answers answers_;
    int listening_ = -1;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A later start and `lumivid --toggle-recording` against a peer at the socket: each takes one
// wait for the whole answer and the room of a short line, and past either takes the peer for a
// running instance that does not answer, and logs why.
TEST(SingleInstanceAnswer, APeerGetsOneWaitAndTheRoomOfAnAnswer) {
    using Answers = FakeInstancePeer::Answers;
    const struct {
        const char* what;
        Answers answers;
        int waitMs;  // the wait for the answer; long where only the room can end it
        bool answered;
        const char* logged;  // why the peer counts as not answering
    } cases[] = {
        {"the right answer", Answers::rightly, 20000, true, nullptr},
        {"silence", Answers::never, 200, false, "too slow"},
        {"a byte now and then, never a line end", Answers::trickling, 200, false, "too slow"},
        {"bytes without end", Answers::withoutEnd, 600000, false, "too long an answer"},
        {"a huge line", Answers::withAHugeLine, 600000, false, "too long an answer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path socket = dir.path() / "instance";
        FakeInstancePeer peer(socket, c.answers);
        ShellLogLines log;

        SingleInstance later(qpath(socket));
        later.setAnswerWait(c.waitMs);
        EXPECT_EQ(later.claim(), c.answered ? SingleInstance::Claim::handedOver : SingleInstance::Claim::notAnswering);
        SingleInstance command(qpath(socket));
        command.setAnswerWait(c.waitMs);
        EXPECT_EQ(command.deliver(SingleInstance::Request::toggleRecording),
                  c.answered ? SingleInstance::Delivery::delivered : SingleInstance::Delivery::notAnswering);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.has(c.logged)) << log.all();
        }
    }
}

// Clients of the running instance that do not ask as ours do: each is hung up on, within the
// room of a request or the wait for one, and what it asked is done once at most.
TEST(SingleInstanceServe, AClientThatDoesNotAskAsOursDoIsHungUpOn) {
    enum class Sends { bytesWithoutEnd, aHugeLine, nothing, aRequestOverAndOver };
    const struct {
        const char* what;
        Sends sends;
        int asked;           // times the instance was asked to come forward
        const char* logged;  // why it hung up
    } cases[] = {
        {"bytes without end", Sends::bytesWithoutEnd, 0, "without ending its line"},
        {"a huge line", Sends::aHugeLine, 0, "without ending its line"},
        {"nothing, holding the connection", Sends::nothing, 0, "asked nothing within"},
        {"a request over and over, never reading the answer", Sends::aRequestOverAndOver, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path socket = dir.path() / "instance";
        ShellLogLines log;
        FirstInstanceThread first(qpath(socket), {}, 500);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
        // Made before connecting: the instance's wait for a request starts with the connection.
        const std::string hugeLine = std::string(1 << 24, 'x') + '\n';
        const std::string endless(1 << 16, 'x');
        const int client = connectToInstance(socket);
        ASSERT_GE(client, 0);
        bool hungUp = false;
        std::string received;
        switch (c.sends) {
            case Sends::bytesWithoutEnd:
                while (sendAll(client, endless)) {
                }
                hungUp = hungUpOn();
                break;
            case Sends::aHugeLine: hungUp = !sendAll(client, hugeLine) && hungUpOn(); break;
            case Sends::nothing: {
                char byte = 0;
                hungUp = ::recv(client, &byte, 1, 0) == 0;
                break;
            }
            case Sends::aRequestOverAndOver: {
                while (sendAll(client, "show\n")) {
                }
                hungUp = hungUpOn();
                char bytes[64];
                for (ssize_t got = 0; (got = ::recv(client, bytes, sizeof bytes, 0)) > 0;) received.append(bytes, got);
                EXPECT_EQ(received, "shown\n") << "one answer";
                break;
            }
        }
        ::close(client);
        EXPECT_TRUE(hungUp) << std::strerror(errno);
        EXPECT_EQ(first.asked(), c.asked);
        EXPECT_EQ(first.toggled(), 0);
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.has(c.logged)) << log.all();
        }
    }
}

// Clients holding their connections in silence cannot keep a request out: past the few served
// at once, the oldest is hung up on as the next comes.
TEST(SingleInstanceServe, SilentClientsDoNotKeepARequestOut) {
    const struct {
        const char* what;
        int silentClients;
    } cases[] = {
        {"fewer than the most served at once", SingleInstance::kMostClients - 1},
        {"as many as the most served at once", SingleInstance::kMostClients},
        {"three times as many", 3 * SingleInstance::kMostClients},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path socket = dir.path() / "instance";
        // Only their number can end them: the wait for their request is longer than the test.
        FirstInstanceThread first(qpath(socket), {}, 600000);
        ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
        std::vector<int> silent;
        for (int k = 0; k < c.silentClients; ++k) silent.push_back(connectToInstance(socket));
        SingleInstance command(qpath(socket));
        EXPECT_EQ(command.deliver(SingleInstance::Request::toggleRecording), SingleInstance::Delivery::delivered);
        EXPECT_EQ(first.toggled(), 1);
        // The instance took the connections in order, the command's last: whoever was pushed out
        // was hung up on before the command was answered.
        const int pushedOut = std::max(0, c.silentClients + 1 - SingleInstance::kMostClients);
        for (int k = 0; k < c.silentClients; ++k) {
            SCOPED_TRACE("silent client " + std::to_string(k));
            char byte = 0;
            const bool hungUp = ::recv(silent[static_cast<std::size_t>(k)], &byte, 1, MSG_DONTWAIT) == 0;
            EXPECT_EQ(hungUp, k < pushedOut);
            ::close(silent[static_cast<std::size_t>(k)]);
        }
    }
}

// The environment of a session whose runtime folder is `runtime`, or that has none.
EnvironmentLookup sessionWithRuntime(std::optional<fs::path> runtime) {
    return [runtime](const char* name) -> std::optional<std::string> {
        if (runtime && std::strcmp(name, "XDG_RUNTIME_DIR") == 0) return runtime->string();
        return std::nullopt;
    };
}

// A start while a Lumivid of the same user runs: found at the socket when it shares the
// session's runtime folder, else by its guard or by the lock beside the settings (an older
// Lumivid keeps only the lock), neither of which a crash leaves held. A start that finds it only
// by those leaves nothing of its own behind.
TEST(SingleInstanceLock, ASecondStartOfTheUserIsFoundWhateverItsSession) {
    enum class First { inThisSession, lockInAnotherProcess, crashed, none };
    enum class Socket { sameRuntime, otherRuntime, runtimeUnset, none };
    const struct {
        const char* what;
        First first;
        Socket socket;  // where the second start's socket is
        SingleInstance::Claim claim;
    } cases[] = {
        {"the same runtime folder", First::inThisSession, Socket::sameRuntime, SingleInstance::Claim::handedOver},
        {"another runtime folder", First::inThisSession, Socket::otherRuntime, SingleInstance::Claim::runningElsewhere},
        {"no runtime folder", First::inThisSession, Socket::runtimeUnset, SingleInstance::Claim::runningElsewhere},
        {"no socket at all", First::inThisSession, Socket::none, SingleInstance::Claim::runningElsewhere},
        {"an older Lumivid holds only the lock", First::lockInAnotherProcess, Socket::sameRuntime,
         SingleInstance::Claim::runningElsewhere},
        {"the lock's holder crashed", First::crashed, Socket::sameRuntime, SingleInstance::Claim::claimed},
        {"none runs", First::none, Socket::otherRuntime, SingleInstance::Claim::claimed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        for (const char* folder : {"run-a", "run-b"}) {
            fs::create_directories(dir.path() / folder);
            ::chmod((dir.path() / folder).c_str(), 0700);
        }
        const fs::path temporary = dir.path() / "tmp";
        fs::create_directories(temporary);
        ::chmod(temporary.c_str(), 01777);
        const fs::path lock = dir.path() / "config" / "Lumivid" / "Lumivid.lock";
        const auto socketIn = [&temporary](std::optional<fs::path> runtime) {
            const Result<QString> folder =
                InstanceFolder::find(sessionWithRuntime(std::move(runtime)), qpath(temporary), ::geteuid());
            EXPECT_TRUE(folder);
            return folder ? *folder + QStringLiteral("/lumivid-instance") : QString();
        };

        std::unique_ptr<test::LockInChild> holder;
        std::unique_ptr<FirstInstanceThread> first;
        if (c.first == First::lockInAnotherProcess || c.first == First::crashed) {
            fs::create_directories(lock.parent_path());
            holder = std::make_unique<test::LockInChild>(lock.string());
            ASSERT_TRUE(holder->holds());
            if (c.first == First::crashed) holder->kill();
        }
        if (c.first == First::inThisSession) {
            first = std::make_unique<FirstInstanceThread>(socketIn(dir.path() / "run-a"), qpath(lock));
            ASSERT_EQ(first->claim(), SingleInstance::Claim::claimed);
        }

        QString socket;
        switch (c.socket) {
            case Socket::sameRuntime: socket = socketIn(dir.path() / "run-a"); break;
            case Socket::otherRuntime: socket = socketIn(dir.path() / "run-b"); break;
            case Socket::runtimeUnset: socket = socketIn(std::nullopt); break;
            case Socket::none: break;
        }
        SingleInstance second(socket, qpath(lock));
        EXPECT_EQ(second.claim(), c.claim);
        switch (c.claim) {
            case SingleInstance::Claim::handedOver: EXPECT_EQ(first->asked(), 1); break;
            case SingleInstance::Claim::runningElsewhere:
                if (!socket.isEmpty()) {
                    EXPECT_FALSE(fs::exists(socket.toStdString())) << "its socket is gone";
                }
                break;
            case SingleInstance::Claim::claimed:
                EXPECT_EQ(InstanceLock(qpath(lock)).state(), InstanceLock::State::heldByAnother)
                    << "the second start holds the lock now";
                break;
            case SingleInstance::Claim::notAnswering:
            case SingleInstance::Claim::cannotGuard:
            case SingleInstance::Claim::libraryInUse: break;
        }
    }
}

// One library is used by one instance: a start with a settings folder of its own (another
// XDG_CONFIG_HOME, so another lock and guard) and a socket of its own finds the one already on
// that library, through any path to it, and does not run; its message names the library. A
// start on another library runs, and so does one once the first has ended.
TEST(SingleInstanceLock, OneLibraryHasOneInstanceWhateverItsSettingsFolder) {
    enum class Library { same, throughALink, another };
    const struct {
        const char* what;
        Library library;
        bool firstEnded;
        SingleInstance::Claim claim;
    } cases[] = {
        {"the same library", Library::same, false, SingleInstance::Claim::libraryInUse},
        {"the same library through a link", Library::throughALink, false, SingleInstance::Claim::libraryInUse},
        {"another library", Library::another, false, SingleInstance::Claim::claimed},
        {"the same library, the first ended", Library::same, true, SingleInstance::Claim::claimed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path library = dir.path() / "Videos" / "Lumivid";
        fs::create_directories(library);
        fs::create_directories(dir.path() / "other");
        fs::create_symlink(dir.path() / "Videos", dir.path() / "linked");
        auto first = std::make_unique<FirstInstanceThread>(
            qpath(dir.path() / "session-a"), qpath(dir.path() / "config-a" / "Lumivid" / "Lumivid.lock"),
            SingleInstance::kAnswerMs, InstanceLock::Fault{}, qpath(library));
        ASSERT_EQ(first->claim(), SingleInstance::Claim::claimed);
        if (c.firstEnded) first.reset();

        fs::path secondLibrary = library;
        if (c.library == Library::throughALink) secondLibrary = dir.path() / "linked" / "Lumivid";
        if (c.library == Library::another) secondLibrary = dir.path() / "other" / "Lumivid";
        SingleInstance second(qpath(dir.path() / "session-b"),
                              qpath(dir.path() / "config-b" / "Lumivid" / "Lumivid.lock"));
        second.guardLibrary(qpath(secondLibrary));
        EXPECT_EQ(second.claim(), c.claim);
        if (c.claim == SingleInstance::Claim::libraryInUse) {
            EXPECT_TRUE(second.problem().contains(QStringLiteral("Lumivid is already running on the library ") +
                                                  qpath(secondLibrary)))
                << second.problem().toStdString();
            EXPECT_FALSE(fs::exists(dir.path() / "session-b")) << "nothing of the refused start is left";
            EXPECT_EQ(InstanceLock(qpath(dir.path() / "config-b" / "Lumivid" / "Lumivid.lock")).state(),
                      InstanceLock::State::held)
                << "its lock is let go";
        }
    }
}

// Whatever is wrong with the lock file, Lumivid starts, and a start from another session while
// it runs does not run beside it: the guard stands in for the lock, and the log names the file
// and what is wrong with it. Once it has ended, the next start runs.
TEST(SingleInstanceLock, WhateverIsWrongWithTheLockFileOneInstanceRuns) {
    using Fault = InstanceLock::Fault;
    const bool root = ::geteuid() == 0;
    const struct {
        const char* what;
        std::function<void(const fs::path&)> spoil;  // what is done to the lock file
        Fault fault;
        const char* logged;   // what the log says is wrong with it, if anything
        bool asRoot = false;  // played only by root, who can give a file away
    } cases[] = {
        {"a plain file", [](const fs::path&) {}, {}, nullptr},
        {"a read-only settings folder", [](const fs::path& lock) { ::chmod(lock.parent_path().c_str(), 0555); },
         // Root writes there all the same: the system's answer to its user is played.
         root ? Fault{Fault::At::making, EACCES} : Fault{}, "it cannot be made: its folder is read-only"},
        {"a symbolic link",
         [](const fs::path& lock) {
             test::writeFile(lock.parent_path() / "elsewhere", "kept");
             fs::create_symlink(lock.parent_path() / "elsewhere", lock);
         },
         {},
         "it is a symbolic link"},
        {"a FIFO", [](const fs::path& lock) { ::mkfifo(lock.c_str(), 0600); }, {}, "it is a named pipe"},
        {"a folder", [](const fs::path& lock) { fs::create_directory(lock); }, {}, "it is a folder"},
        {"another user's file",
         [](const fs::path& lock) {
             test::writeFile(lock, "");
             EXPECT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
         },
         {},
         "it belongs to another user (uid 65534)",
         true},
        {"a disk without locks", [](const fs::path&) {}, Fault{Fault::At::locking, ENOLCK},
         "the disk it is on does not support locks"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && !root) continue;
        test::TempDir dir;
        const fs::path lock = dir.path() / "config" / "Lumivid" / "Lumivid.lock";
        fs::create_directories(lock.parent_path());
        c.spoil(lock);
        {
            ShellLogLines log;
            FirstInstanceThread first(qpath(dir.path() / "session-a"), qpath(lock), SingleInstance::kAnswerMs, c.fault);
            ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
            if (c.logged != nullptr) {
                EXPECT_TRUE(log.has("cannot use the instance lock " + lock.string() + " (" + c.logged)) << log.all();
            }
            SingleInstance second(qpath(dir.path() / "session-b"), qpath(lock));
            second.setLockFault(c.fault);
            EXPECT_EQ(second.claim(), SingleInstance::Claim::runningElsewhere);
            EXPECT_FALSE(fs::exists(dir.path() / "session-b")) << "its socket is gone";
        }
        SingleInstance next(qpath(dir.path() / "session-b"), qpath(lock));
        next.setLockFault(c.fault);
        EXPECT_EQ(next.claim(), SingleInstance::Claim::claimed);
        if (fs::is_symlink(lock)) {
            EXPECT_EQ(test::readFile(lock.parent_path() / "elsewhere"), "kept");
        }
        ::chmod(lock.parent_path().c_str(), 0700);
    }
}

// A lock held by a program that is not Lumivid: no start is told that Lumivid runs. The first
// runs on the guard alone and logs who holds the file, and a start from another session finds it.
TEST(SingleInstanceLock, ALockHeldByAnotherProgramIsNotTakenForLumivid) {
    test::TempDir dir;
    const fs::path lock = dir.path() / "config" / "Lumivid" / "Lumivid.lock";
    fs::create_directories(lock.parent_path());
    const test::LockInChild other(lock.string(), test::LockInChild::Holder::anotherProgram);
    ASSERT_TRUE(other.holds());
    ShellLogLines log;
    FirstInstanceThread first(qpath(dir.path() / "session-a"), qpath(lock));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    EXPECT_TRUE(log.has("the instance lock " + lock.string() + " is held by another program (sleep, process " +
                        std::to_string(other.pid()) + "), not by Lumivid"))
        << log.all();
    SingleInstance second(qpath(dir.path() / "session-b"), qpath(lock));
    EXPECT_EQ(second.claim(), SingleInstance::Claim::runningElsewhere);
}

// Another user's process may take the guard's name first: it is never taken for a Lumivid of
// ours. The lock alone then keeps one instance; where the lock cannot be had either, the start
// does not run, and says what is wrong with the lock file and where it is.
TEST(SingleInstanceLock, AGuardNameTakenByAnotherUserIsNotOurs) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user is played by root";
    enum class Lock { usable, aLink, heldByAnotherProgram };
    const struct {
        const char* what;
        Lock lock;
        SingleInstance::Claim claim;
        const char* said;  // what the start says is wrong with the lock file
    } cases[] = {
        {"a usable lock", Lock::usable, SingleInstance::Claim::claimed, nullptr},
        {"a lock file that is a link", Lock::aLink, SingleInstance::Claim::cannotGuard, ": it is a symbolic link."},
        {"a lock held by another program", Lock::heldByAnotherProgram, SingleInstance::Claim::cannotGuard,
         " is held by another program (sleep, process "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path lock = dir.path() / "config" / "Lumivid" / "Lumivid.lock";
        fs::create_directories(lock.parent_path());
        const test::GuardInChild squatter(InstanceGuard::nameFor(qpath(lock), ::geteuid()).toStdString(), 65534);
        ASSERT_TRUE(squatter.holds());
        std::unique_ptr<test::LockInChild> other;
        if (c.lock == Lock::aLink) fs::create_symlink(dir.path() / "elsewhere", lock);
        if (c.lock == Lock::heldByAnotherProgram) {
            other = std::make_unique<test::LockInChild>(lock.string(), test::LockInChild::Holder::anotherProgram);
            ASSERT_TRUE(other->holds());
        }
        ShellLogLines log;
        SingleInstance first(qpath(dir.path() / "session-a"), qpath(lock));
        EXPECT_EQ(first.claim(), c.claim);
        if (c.claim == SingleInstance::Claim::claimed) {
            EXPECT_TRUE(log.has("cannot have the instance guard") && log.has("another user (uid 65534")) << log.all();
            SingleInstance second(qpath(dir.path() / "session-b"), qpath(lock));
            EXPECT_EQ(second.claim(), SingleInstance::Claim::runningElsewhere);
        } else {
            const std::string problem = first.problem().toStdString();
            EXPECT_NE(problem.find(lock.string() + c.said), std::string::npos) << problem;
            EXPECT_NE(problem.find("another user (uid 65534"), std::string::npos) << problem;
            EXPECT_EQ(problem.find("already running"), std::string::npos) << problem;
            EXPECT_FALSE(fs::exists(dir.path() / "session-a")) << "nothing of it is left";
        }
    }
}

// Later starts look at the guard as often as they like: the running one lets each in and out,
// so that its queue never fills up and every one of them finds it.
TEST(SingleInstanceLock, EveryLaterStartFindsTheGuard) {
    test::TempDir dir;
    const fs::path lock = dir.path() / "config" / "Lumivid" / "Lumivid.lock";
    FirstInstanceThread first(qpath(dir.path() / "session-a"), qpath(lock));
    ASSERT_EQ(first.claim(), SingleInstance::Claim::claimed);
    const QString name = InstanceGuard::nameFor(qpath(lock), ::geteuid());
    for (int look = 0; look < 3 * InstanceGuard::kQueue; ++look) {
        ASSERT_EQ(InstanceGuard(name, ::geteuid()).state(), InstanceGuard::State::heldByOurs) << look;
    }
}

}  // namespace
}  // namespace lumivid
