#include "app/library/background.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "app/library/library_log.h"

namespace lumivid {

void yieldToTheInterface() {
    // On Linux the nice value belongs to each thread, and a new thread starts with its creator's.
    // An ordinary process may raise it but not lower it again, so the pool's threads keep it
    // for their life.
    constexpr int kNicer = 10;
    thread_local bool lowered = false;
    if (lowered) {
        return;
    }
    lowered = true;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0 || ::setpriority(PRIO_PROCESS, thread, std::min(current + kNicer, 19)) != 0) {
        qCDebug(libraryLog) << "a background thread keeps its priority, error" << errno;
    }
}

}  // namespace lumivid
