#pragma once

#include <atomic>

#include "core/common/error.h"

namespace lumivid {

// The stop flag of one export, shared by the caller (a Stop button, a hook) and the export's
// threads, which look at it before each next frame or stretch of sound. Once set it stays
// set; a new export gets a new flag.
class ExportCancel {
public:
    ExportCancel() = default;
    ExportCancel(const ExportCancel&) = delete;
    ExportCancel& operator=(const ExportCancel&) = delete;

    bool isCancelled() const { return flag_.load(std::memory_order_acquire); }
    void cancel() { flag_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

// The error a stopped export ends with. It is a stop, not a failure: callers go back to where
// they were and show no message.
inline Error cancellationError() { return Error{ErrorDomain::cancelled, 0, "The render was stopped."}; }
inline bool isCancellation(const Error& error) { return error.domain == ErrorDomain::cancelled; }

}  // namespace lumivid
