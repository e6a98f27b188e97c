/*
 * Converts CLOCK_MONOTONIC readings to double seconds and back, and reads that clock now.
 */
#include "platform/common/host_clock.h"

#include <cmath>

namespace lumivid {

double hostTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return hostTimeFrom(now);
}

double hostTimeFrom(const timespec& monotonic) {
    return static_cast<double>(monotonic.tv_sec) + static_cast<double>(monotonic.tv_nsec) * 1e-9;
}

timespec timespecFromHostTime(double seconds) {
    const double whole = std::floor(seconds);
    timespec value{};
    value.tv_sec = static_cast<time_t>(whole);
    // Flooring keeps tv_nsec non-negative: -1.25 s becomes tv_sec -2 and tv_nsec 750000000.
    value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    return value;
}

}  // namespace lumivid
