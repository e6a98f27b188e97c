#pragma once

#include <ctime>

namespace lumivid {

// Seconds on CLOCK_MONOTONIC: the one clock every recording time is measured on. Screen
// frames, pointer samples, presses, camera frames and microphone buffers carry it, and the
// recorder's pause clock reads it, so they all line up without conversion.
double hostTimeNow();

// A CLOCK_MONOTONIC reading as host-clock seconds.
double hostTimeFrom(const timespec& monotonic);

}  // namespace lumivid
