#pragma once

#include <cstdint>
#include <functional>

namespace lumivid {

// Time and delayed work for everything that moves or waits in the interface. Widgets and the
// toast presenter take it from here instead of from QTimer, so a test can drive them with a
// clock it advances by hand. It is no host clock: recording times (frames, pointer rows, pauses,
// sound) are read from platform/host_clock.h only, and a test that drives both moves the host
// clock with this one itself.
class Clock {
public:
    using TimerId = std::uint64_t;

    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    Clock(Clock&&) = delete;
    Clock& operator=(Clock&&) = delete;
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start; never goes back.
    virtual std::int64_t nowMs() const = 0;
    // Runs `task` once on the main thread after `delayMs`; a cancelled task never runs.
    virtual TimerId schedule(std::int64_t delayMs, std::function<void()> task) = 0;
    virtual void cancel(TimerId id) = 0;

    // The wall of the running application: counts on while the computer sleeps.
    static Clock& system();
    // The clock that animated widgets read when they are made; the system clock unless a
    // test has put its own in place.
    static Clock& animation();
    static void setAnimation(Clock* clock);
};

// Installs a clock for animations for the life of the guard and puts the previous one back.
class ScopedAnimationClock {
public:
    explicit ScopedAnimationClock(Clock& clock);
    ~ScopedAnimationClock();
    ScopedAnimationClock(const ScopedAnimationClock&) = delete;
    ScopedAnimationClock& operator=(const ScopedAnimationClock&) = delete;

private:
    Clock* previous_ = nullptr;
};

}  // namespace lumivid
