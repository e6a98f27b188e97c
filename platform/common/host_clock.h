#pragma once

#include <ctime>

namespace lumivid {

// Seconds on CLOCK_MONOTONIC: the one clock every recording time is measured on, and the only
// place that reads it. Screen frames, pointer samples, presses, camera frames and microphone
// buffers carry it, and the recorder's pause clock reads it, so they all line up without
// conversion. The engine, which stands on nothing of ours, is handed this function as its
// HostClock (core/recording/host_clock.h).
double hostTimeNow();

// A CLOCK_MONOTONIC reading as host-clock seconds.
double hostTimeFrom(const timespec& monotonic);

// Host-clock seconds as a timespec, for clock_nanosleep and the like: the inverse of hostTimeFrom.
timespec timespecFromHostTime(double seconds);

}  // namespace lumivid
