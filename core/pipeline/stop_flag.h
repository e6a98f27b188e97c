#pragma once

#include <atomic>

#include "core/common/error.h"

namespace lumivid {

// A stop request shared by whoever starts a piece of threaded work (a Stop button, a seek, a
// closing window) and the threads doing it, which look at it before each next step. Once set it
// stays set; new work gets a new flag.
class StopFlag {
public:
    StopFlag() = default;
    StopFlag(const StopFlag&) = delete;
    StopFlag& operator=(const StopFlag&) = delete;

    bool isStopped() const { return flag_.load(std::memory_order_acquire); }
    void stop() { flag_.store(true, std::memory_order_release); }

    // The names the export has always used for the same thing.
    bool isCancelled() const { return isStopped(); }
    void cancel() { stop(); }

private:
    std::atomic<bool> flag_{false};
};

// The error stopped work ends with. It is a stop, not a failure: callers go back to where they
// were and show no message.
inline Error cancellationError() { return Error{ErrorDomain::cancelled, "The render was stopped."}; }
inline bool isCancellation(const Error& error) { return error.domain == ErrorDomain::cancelled; }

}  // namespace lumivid
