// Qt starts a program the way vfork does: clone() with CLONE_VM | CLONE_VFORK, the child
// running in the parent's memory until it execs. The thread sanitizer of GCC 12 treats every
// clone as a fork and resets its own bookkeeping in the child, which, sharing the memory, is
// the parent's: from then on it misses the locks of the test's main thread and reports races
// that are not there (a QProcess that ran ffprobe was enough for every later encoder queue).
// In the thread-sanitizer build, such a child is started as a plain fork, which the sanitizer
// follows correctly; every other clone goes on to the sanitizer's own.
#if defined(__SANITIZE_THREAD__)

#include <dlfcn.h>
#include <sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>

#ifndef CLONE_PIDFD
#define CLONE_PIDFD 0x00001000
#endif

extern "C" int clone(int (*fn)(void*), void* stack, int flags, void* arg, ...) {
    va_list rest;
    va_start(rest, arg);
    auto* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    auto* childTid = va_arg(rest, pid_t*);
    va_end(rest);

    constexpr int kLikeVfork = CLONE_VM | CLONE_VFORK;
    constexpr int kUnderstood = kLikeVfork | CLONE_PIDFD | CSIGNAL;
    if ((flags & kLikeVfork) == kLikeVfork && (flags & ~kUnderstood) == 0) {
        const pid_t pid = fork();
        if (pid == 0) _exit(fn(arg));
        if (pid > 0 && (flags & CLONE_PIDFD) != 0) {
            // The caller watches the child through the descriptor clone would have given it.
            const auto pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
            if (pidfd < 0) {
                const int error = errno;
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
                errno = error;
                return -1;
            }
            *reinterpret_cast<int*>(parentTid) = pidfd;
        }
        return pid;
    }
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const auto next = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    return next(fn, stack, flags, arg, parentTid, tls, childTid);
}

#endif
