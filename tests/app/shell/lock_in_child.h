#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace lumivid::test {

// A process of its own that takes the lock on `file` as a running Lumivid holds it (an
// exclusive flock for as long as it lives) and waits: a Lumivid of another session, or one that
// crashes when killed. After fork the child makes only system calls: the test program has other
// threads, which the child does not have.
class LockInChild {
public:
    explicit LockInChild(const std::string& file) {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        const char* path = file.c_str();
        child_ = ::fork();
        if (child_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Nothing of the test's own (its locks, its sockets) stays open in the child.
            for (int descriptor = 3; descriptor < 4096; ++descriptor) {
                if (descriptor != ends[1]) ::close(descriptor);
            }
            const int lock = ::open(path, O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
            const char taken = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0 ? '1' : '0';
            if (::write(ends[1], &taken, 1) != 1 || taken != '1') ::_exit(1);
            for (;;) ::pause();
        }
        ::close(ends[1]);
        char taken = '0';
        holds_ = child_ > 0 && ::read(ends[0], &taken, 1) == 1 && taken == '1';
        ::close(ends[0]);
    }
    ~LockInChild() { kill(); }
    LockInChild(const LockInChild&) = delete;
    LockInChild& operator=(const LockInChild&) = delete;

    // The child holds the lock.
    bool holds() const { return holds_; }
    // Ends the child as a crash does, with nothing of its own run, and waits for it.
    void kill() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        ::waitpid(child_, nullptr, 0);
        child_ = -1;
        holds_ = false;
    }

private:
    pid_t child_ = -1;
    bool holds_ = false;
};

}  // namespace lumivid::test
