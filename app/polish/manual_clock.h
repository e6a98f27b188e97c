#pragma once

#include <map>
#include <utility>

#include "app/polish/clock.h"

namespace lumivid {

// A clock that moves only when told. Scheduled tasks run inside advance(), in the order of
// their deadlines, each seeing nowMs() equal to its own deadline; the screenshot tour and the
// tests use it to stop animations at exact moments.
class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startMs = 0) : nowMs_(startMs) {}

    std::int64_t nowMs() const override { return nowMs_; }
    TimerId schedule(std::int64_t delayMs, std::function<void()> task) override;
    void cancel(TimerId id) override;

    void advance(std::int64_t ms);
    std::size_t pendingCount() const { return queue_.size(); }

private:
    std::int64_t nowMs_ = 0;
    TimerId nextId_ = 1;
    // Keyed by (deadline, id): equal deadlines run in the order they were scheduled.
    std::map<std::pair<std::int64_t, TimerId>, std::function<void()>> queue_;
};

}  // namespace lumivid
