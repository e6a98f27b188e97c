/*
 * Reads CLOCK_MONOTONIC and returns it as seconds, with the nanoseconds as the fraction.
 */
#include "core/recording/host_clock.h"

#include <ctime>

namespace lumivid {

double monotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace lumivid
