/*
 * Keeps one process-wide animation-clock pointer; animation() falls back to the static system
 * clock while it is null, and the scoped guard restores the pointer it found.
 */
#include "app/polish/clock.h"

#include "app/polish/system_clock.h"

namespace lumivid {

namespace {

Clock*& animationClock() {
    static Clock* clock = nullptr;
    return clock;
}

}  // namespace

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

Clock& Clock::animation() {
    Clock* clock = animationClock();
    return clock != nullptr ? *clock : system();
}

void Clock::setAnimation(Clock* clock) { animationClock() = clock; }

// Saves the raw pointer, so a null one comes back as null.
ScopedAnimationClock::ScopedAnimationClock(Clock& clock) : previous_(animationClock()) { Clock::setAnimation(&clock); }

ScopedAnimationClock::~ScopedAnimationClock() { Clock::setAnimation(previous_); }

}  // namespace lumivid
