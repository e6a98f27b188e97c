/*
 * Runs scheduled tasks only when advance() moves time, in deadline order, then scheduling order.
 */
#include "app/polish/manual_clock.h"

#include <algorithm>

namespace lumivid {

Clock::TimerId ManualClock::schedule(std::int64_t delayMs, std::function<void()> task) {
    const TimerId id = nextId_++;
    // Negative delays count as zero, so no task falls due before now.
    queue_.emplace(std::make_pair(nowMs_ + std::max<std::int64_t>(0, delayMs), id), std::move(task));
    return id;
}

void ManualClock::cancel(TimerId id) {
    // Searched linearly because the map is keyed by deadline first; an unknown or already-run id
    // is ignored.
    const auto it =
        std::find_if(queue_.begin(), queue_.end(), [id](const auto& entry) { return entry.first.second == id; });
    if (it != queue_.end()) {
        queue_.erase(it);
    }
}

void ManualClock::advance(std::int64_t ms) {
    const std::int64_t targetMs = nowMs_ + std::max<std::int64_t>(0, ms);
    while (!queue_.empty() && queue_.begin()->first.first <= targetMs) {
        auto first = queue_.begin();
        nowMs_ = first->first.first;
        // Erased before it runs, so the task may schedule or cancel; anything it schedules due by
        // targetMs runs in this same advance.
        std::function<void()> task = std::move(first->second);
        queue_.erase(first);
        task();
    }
    nowMs_ = targetMs;
}

}  // namespace lumivid
