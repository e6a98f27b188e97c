#pragma once

#include <functional>

namespace lumivid {

// What reads the host clock: seconds on CLOCK_MONOTONIC, the clock the screen frames, the
// pointer rows, the pauses and the sound buffers are stamped on, so all of them compare without
// conversion. The engine reads no clock of its own: the application hands in the platform's
// hostTimeNow (platform/host_clock.h), the one reading of that clock, and tests hand in a clock
// they move by hand.
using HostClock = std::function<double()>;

}  // namespace lumivid
