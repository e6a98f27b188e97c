#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "app/polish/animation.h"
#include "app/polish/clock.h"
#include "app/polish/spring.h"

namespace lumivid {

// One animated number of a widget (a hover amount, a knob position, a pill's left edge).
// Reading value() gives its value at the clock's present moment; while it moves it asks the
// clock for a frame about 60 times a second and calls the frame callback, which usually
// repaints the widget.
class Animator {
public:
    enum class Repeat { restart, reverse };

    explicit Animator(double initial = 0.0, Clock& clock = Clock::animation());
    ~Animator();
    Animator(const Animator&) = delete;
    Animator& operator=(const Animator&) = delete;
    Animator(Animator&&) = delete;
    Animator& operator=(Animator&&) = delete;

    void setOnFrame(std::function<void()> onFrame) { onFrame_ = std::move(onFrame); }

    double value() const;
    double target() const { return target_; }
    // Units per second; what a spring carries into its next target.
    double velocity() const;
    bool isRunning() const { return mode_ != Mode::idle; }
    Clock& clock() const { return clock_; }

    void jumpTo(double value);
    // A spring keeps its present velocity when its target moves; a curve starts afresh from
    // the present value.
    void animateTo(double target, const Animation& animation);
    // Animates with the withMotion() transaction in force, else with `fallback`, else jumps.
    void setTarget(double target, const std::optional<Animation>& fallback = std::nullopt);
    // Swings between `from` and `to` along a curve until stopped.
    void repeatForever(double from, double to, const Animation& curve, Repeat repeat);
    // Holds the value reached.
    void stop();

    static constexpr std::int64_t frameMs = 16;

private:
    enum class Mode { idle, spring, curve, repeat };

    SpringState springAt(std::int64_t ms) const;
    double valueAt(std::int64_t ms) const;
    void ensureFrame();
    void frame();

    Clock& clock_;
    std::function<void()> onFrame_;
    Mode mode_ = Mode::idle;
    Animation animation_;
    double rest_ = 0.0;
    double from_ = 0.0;
    double target_ = 0.0;
    SpringState spring_;
    std::int64_t startMs_ = 0;
    Repeat repeat_ = Repeat::restart;
    std::optional<Clock::TimerId> frameTimer_;
};

}  // namespace lumivid
