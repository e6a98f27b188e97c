/*
 * Lowers only the soft file-size limit, keeping the hard one, and ignores SIGXFSZ; the destructor
 * restores both saved values.
 */
#include "support/file_size_limit.h"

#include <csignal>

namespace lumivid::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
}

}  // namespace lumivid::test
