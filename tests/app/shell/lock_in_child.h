#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <string>

#include "support/wait_until.h"

namespace lumivid::test {

// A process of its own that takes something as a running Lumivid holds it, and waits: a Lumivid
// of another session, another program, or one that crashes when killed. After fork the child
// makes only system calls: the test program has other threads, which the child does not have.
class HeldInChild {
public:
    ~HeldInChild() { kill(); }
    HeldInChild(const HeldInChild&) = delete;
    HeldInChild& operator=(const HeldInChild&) = delete;

    // The child holds it.
    bool holds() const { return holds_; }
    pid_t pid() const { return child_; }
    // Ends the child as a crash does, with nothing of its own run, and waits for it.
    void kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        holds_ = false;
    }

protected:
    HeldInChild() = default;

    // Runs `take` (system calls only; true once taken) in the child, which then waits, or runs
    // `program` (`/bin/sleep`) with what it took still open, as another program holding it.
    template <typename Take>
    void start(Take take, const char* program = nullptr) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Nothing of the test's own (its locks, its sockets) stays open in the child.
            for (int descriptor = 3; descriptor < 4096; ++descriptor) {
                if (descriptor != ends[1]) ::close(descriptor);
            }
            const char taken = take() ? '1' : '0';
            if (::write(ends[1], &taken, 1) != 1 || taken != '1') ::_exit(1);
            if (program != nullptr) {
                // The pipe closes with the exec, which tells the test that the program runs.
                ::execl(program, program, "100000", static_cast<char*>(nullptr));
                ::_exit(1);
            }
            ::close(ends[1]);
            for (;;) ::pause();
        }
        ::close(ends[1]);
        char taken = '0';
        holds_ = child_ > 0 && ::read(ends[0], &taken, 1) == 1 && taken == '1';
        // Until the pipe closes: the child waits, or the program has replaced it.
        char rest = 0;
        while (::read(ends[0], &rest, 1) > 0) {
        }
        ::close(ends[0]);
        if (holds_ && program != nullptr) {
            // The kernel names the process after its program a moment after the exec.
            const std::string name = std::strrchr(program, '/') + 1;
            holds_ = waitUntil([this, &name] {
                std::ifstream comm("/proc/" + std::to_string(child_) + "/comm");
                std::string now;
                return std::getline(comm, now) && now == name;
            });
        }
    }

private:
    pid_t child_ = -1;
    bool holds_ = false;
};

// The lock on `file`, held as a running Lumivid holds it (an exclusive flock for as long as it
// lives): by this program, as a Lumivid that keeps no guard does (an older one), or by another.
class LockInChild : public HeldInChild {
public:
    enum class Holder { thisProgram, anotherProgram };

    explicit LockInChild(const std::string& file, Holder holder = Holder::thisProgram) {
        const char* path = file.c_str();
        // Another program keeps it across its exec.
        const int keep = holder == Holder::thisProgram ? O_CLOEXEC : 0;
        start(
            [path, keep] {
                const int lock = ::open(path, O_RDONLY | O_CREAT | keep, 0600);
                return lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
            },
            holder == Holder::anotherProgram ? "/bin/sleep" : nullptr);
    }
};

// The abstract socket name `name` (InstanceGuard's), listened on by a process of `user`: this
// user's (a Lumivid of another session) or, as root, another's (someone in the way).
class GuardInChild : public HeldInChild {
public:
    GuardInChild(const std::string& name, uid_t user) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::size_t bytes = std::min(name.size(), sizeof address.sun_path - 1);
        std::memcpy(address.sun_path + 1, name.data(), bytes);
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes);
        start([address, length, user] {
            // The system call itself: glibc's setuid would wait on the test's other threads,
            // which the child does not have.
            if (user != ::geteuid() && ::syscall(SYS_setresuid, user, user, user) != 0) return false;
            // A change of user clears it.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int guard = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            return guard >= 0 && ::bind(guard, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                   ::listen(guard, 16) == 0;
        });
    }
};

}  // namespace lumivid::test
