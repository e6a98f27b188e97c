/*
 * Keeps pauses as gaps in call order, only the last of which can be open. `shifted` drops a time
 * inside any gap and otherwise subtracts the paused time before it.
 */
#include "core/recording/pause_clock.h"

#include <algorithm>
#include <limits>

namespace lumivid {

namespace {

// An open gap reaches to infinity, so it holds every later time.
double endOf(const PauseClock::Gap& gap) { return gap.end.value_or(std::numeric_limits<double>::infinity()); }

}  // namespace

bool PauseClock::isPaused() const { return !gaps_.empty() && !gaps_.back().end; }

void PauseClock::pause(double t) {
    if (isPaused()) return;
    gaps_.push_back(Gap{t, std::nullopt});
}

void PauseClock::resume(double t) {
    if (!isPaused()) return;
    Gap& last = gaps_.back();
    last.end = std::max(t, last.start);
}

bool PauseClock::isInPause(double t) const {
    return std::any_of(gaps_.begin(), gaps_.end(), [t](const Gap& gap) { return gap.start <= t && t < endOf(gap); });
}

double PauseClock::paused(double before) const {
    double total = 0;
    for (const Gap& gap : gaps_) {
        if (gap.start < before) total += std::min(endOf(gap), before) - gap.start;
    }
    return total;
}

// With gaps [10, 12) and [20, open): shifted(15) = 15 − 2 = 13, and shifted(21) gives none.
std::optional<double> PauseClock::shifted(double t) const {
    if (isInPause(t)) return std::nullopt;
    return t - paused(t);
}

}  // namespace lumivid
