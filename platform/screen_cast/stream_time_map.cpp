#include "platform/screen_cast/stream_time_map.h"

#include <algorithm>

namespace lumivid {

namespace {

// A monotonic stamp is at most this old when we read it: far more than a busy desktop's
// delivery takes, far less than the gap to a clock that counts from some other origin.
constexpr double kLongestStampDelivery = 1.0;
// A stamp this far past our reading still counts as monotonic: the two readings of one clock,
// taken on different threads, may cross by a little.
constexpr double kStampCrossing = 0.01;
// How fast the offset of a producer's own clock may grow: above any real clock's drift, below a
// busy thread's delays.
constexpr double kOwnClockDrift = 1e-4;

}  // namespace

double StreamTimeMap::toHost(int64_t streamNs, double receivedHost) {
    const double stamp = static_cast<double>(streamNs) * 1e-9;
    if (!ownClock_ && stamp >= receivedHost - kLongestStampDelivery && stamp <= receivedHost + kStampCrossing)
        return std::min(stamp, receivedHost);
    ownClock_ = true;
    const double seen = receivedHost - stamp;
    if (!offset_) {
        offset_ = seen;
    } else {
        const double aged = *offset_ + kOwnClockDrift * std::max(0.0, receivedHost - offsetAt_);
        offset_ = std::min(aged, seen);
    }
    offsetAt_ = receivedHost;
    return std::min(stamp + *offset_, receivedHost);
}

}  // namespace lumivid
