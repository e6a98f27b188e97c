#pragma once

#include <functional>

namespace lumivid {

// Seconds on CLOCK_MONOTONIC: the clock the screen frames, the pointer rows and the sound
// buffers are stamped on, so all of them can be compared without conversion.
double monotonicSeconds();

// Whatever reads the host clock; tests hand in a clock they move by hand.
using HostClock = std::function<double()>;

}  // namespace lumivid
