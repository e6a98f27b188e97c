/*
 * Reads CLOCK_MONOTONIC as seconds; a timespec of 5 s and 250000000 ns gives 5.25.
 */
#include "platform/host_clock.h"

namespace lumivid {

double hostTimeNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return hostTimeFrom(now);
}

double hostTimeFrom(const timespec& monotonic) {
    return static_cast<double>(monotonic.tv_sec) + static_cast<double>(monotonic.tv_nsec) * 1e-9;
}

}  // namespace lumivid
