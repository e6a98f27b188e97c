#include "platform/pointer/server_time_map.h"

#include <algorithm>

namespace lumivid {

namespace {

// How fast the offset may grow: far above any real clock's drift, far below a busy thread's
// delays, which must not creep in.
constexpr double kDriftAllowed = 1e-4;

}  // namespace

double ServerTimeMap::serverSeconds(uint32_t serverMs) {
    // The counter wraps every 49.7 days: a time is taken on the lap that puts it nearest the
    // latest one, so an event read a little out of order stays where it was.
    constexpr int64_t kLap = int64_t{1} << 32;
    int64_t unwrapped = serverMs;
    if (latestMs_) {
        unwrapped = (*latestMs_ & ~(kLap - 1)) | serverMs;
        if (unwrapped - *latestMs_ > kLap / 2) unwrapped -= kLap;
        if (*latestMs_ - unwrapped > kLap / 2) unwrapped += kLap;
    }
    latestMs_ = std::max(latestMs_.value_or(unwrapped), unwrapped);
    return static_cast<double>(unwrapped) / 1000.0;
}

double ServerTimeMap::toHost(uint32_t serverMs, double receivedHost) {
    const double server = serverSeconds(serverMs);
    const double seen = receivedHost - server;
    if (!offset_) {
        offset_ = seen;
        offsetAt_ = receivedHost;
    } else {
        const double aged = *offset_ + kDriftAllowed * std::max(0.0, receivedHost - offsetAt_);
        offset_ = std::min(aged, seen);
        offsetAt_ = receivedHost;
    }
    return std::min(server + *offset_, receivedHost);
}

void ServerTimeMap::reset() { *this = ServerTimeMap(); }

}  // namespace lumivid
