#pragma once

#include <sys/resource.h>

namespace lumivid::test {

// Files of this process may grow only to `bytes` while the object lives, as on a disk that
// fills up: a write past the limit fails with EFBIG (the signal that would end the process is
// ignored meanwhile).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

}  // namespace lumivid::test
