/*
 * Moves one number in one of four modes. Idle holds rest_, spring solves the spring in closed form
 * from spring_ since startMs_, curve eases from from_ to target_ over durationS, and repeat cycles
 * that curve endlessly. value() computes the number from the clock on each read. frame() re-bases
 * springs, retires finished motions to idle, reschedules itself while anything moves and calls the
 * frame callback. At most one timer is pending, kept in frameTimer_.
 */
#include "app/polish/animator.h"

#include <cmath>

#include "app/polish/with_motion.h"

namespace lumivid {

Animator::Animator(double initial, Clock& clock) : clock_(clock), rest_(initial), target_(initial) {}

// A pending timer's callback captures this, so it is cancelled before the object goes.
Animator::~Animator() {
    if (frameTimer_) {
        clock_.cancel(*frameTimer_);
    }
}

SpringState Animator::springAt(std::int64_t ms) const {
    const Spring spring(animation_.responseS, animation_.dampingFraction);
    return spring.step(spring_, target_, double(ms - startMs_) / 1000.0);
}

double Animator::valueAt(std::int64_t ms) const {
    switch (mode_) {
        case Mode::idle: return rest_;
        case Mode::spring: return springAt(ms).value;
        case Mode::curve: {
            // For example, a durationS of 0.25 with 125 ms elapsed gives progress 0.5, which is
            // eased and then spread between from_ and target_.
            const double progress = double(ms - startMs_) / (animation_.durationS * 1000.0);
            return progress >= 1.0 ? target_ : from_ + (target_ - from_) * animation_.ease(progress);
        }
        case Mode::repeat: {
            const double cycles = double(ms - startMs_) / (animation_.durationS * 1000.0);
            const double whole = std::floor(cycles);
            double progress = cycles - whole;
            // In reverse mode, odd cycles run backwards: 2.3 cycles give 0.3, and 3.3 cycles give
            // 0.7.
            if (repeat_ == Repeat::reverse && std::fmod(whole, 2.0) != 0.0) {
                progress = 1.0 - progress;
            }
            return from_ + (target_ - from_) * animation_.ease(progress);
        }
    }
    return rest_;
}

double Animator::value() const { return valueAt(clock_.nowMs()); }

double Animator::velocity() const {
    const std::int64_t now = clock_.nowMs();
    if (mode_ == Mode::spring) {
        return springAt(now).velocity;
    }
    if (mode_ == Mode::idle) {
        return 0.0;
    }
    // Curves have no velocity of their own, so this is the value's change over the last
    // millisecond, scaled to a second.
    return (valueAt(now) - valueAt(now - 1)) * 1000.0;
}

void Animator::jumpTo(double value) {
    mode_ = Mode::idle;
    rest_ = value;
    target_ = value;
    if (frameTimer_) {
        clock_.cancel(*frameTimer_);
        frameTimer_.reset();
    }
    if (onFrame_) {
        onFrame_();
    }
}

void Animator::animateTo(double target, const Animation& animation) {
    const std::int64_t now = clock_.nowMs();
    if (animation.isSpring()) {
        // A spring at rest already on the target starts nothing. A moving spring is re-aimed from
        // its present value and velocity.
        if (mode_ == Mode::idle && rest_ == target) {
            return;
        }
        spring_ = {valueAt(now), velocity()};
        animation_ = animation;
        startMs_ = now;
        target_ = target;
        mode_ = Mode::spring;
    } else {
        // A curve already heading to the same target with the same animation keeps its start, so
        // repeated calls do not restart it. A duration of zero or less jumps instead.
        if ((mode_ == Mode::idle && rest_ == target) ||
            (mode_ == Mode::curve && target_ == target && animation_ == animation)) {
            return;
        }
        if (animation.durationS <= 0.0) {
            jumpTo(target);
            return;
        }
        from_ = valueAt(now);
        animation_ = animation;
        startMs_ = now;
        target_ = target;
        mode_ = Mode::curve;
    }
    ensureFrame();
}

void Animator::setTarget(double target, const std::optional<Animation>& fallback) {
    std::optional<Animation> animation = MotionTransaction::current();
    if (!animation) {
        animation = fallback;
    }
    if (animation) {
        animateTo(target, *animation);
    } else {
        jumpTo(target);
    }
}

void Animator::repeatForever(double from, double to, const Animation& curve, Repeat repeat) {
    // A spring or a curve without duration cannot repeat, so it jumps to `to`.
    if (curve.isSpring() || curve.durationS <= 0.0) {
        jumpTo(to);
        return;
    }
    from_ = from;
    target_ = to;
    animation_ = curve;
    repeat_ = repeat;
    startMs_ = clock_.nowMs();
    mode_ = Mode::repeat;
    ensureFrame();
}

void Animator::stop() {
    const double reached = value();
    jumpTo(reached);
}

void Animator::ensureFrame() {
    if (!frameTimer_) {
        frameTimer_ = clock_.schedule(frameMs, [this] { frame(); });
    }
}

void Animator::frame() {
    // Cleared first so that ensureFrame below can schedule the next frame.
    frameTimer_.reset();
    const std::int64_t now = clock_.nowMs();
    switch (mode_) {
        case Mode::spring: {
            // Re-base on the present state so the closed form never runs over long spans.
            spring_ = springAt(now);
            startMs_ = now;
            if (Spring::isSettled(spring_, target_)) {
                mode_ = Mode::idle;
                rest_ = target_;
            }
            break;
        }
        case Mode::curve:
            // valueAt already reads target_ once time runs out, so this only stops the frames.
            if (double(now - startMs_) >= animation_.durationS * 1000.0) {
                mode_ = Mode::idle;
                rest_ = target_;
            }
            break;
        // Repeating never settles, so it keeps asking for frames until stop() or jumpTo().
        case Mode::repeat:
        case Mode::idle: break;
    }
    if (mode_ != Mode::idle) {
        ensureFrame();
    }
    if (onFrame_) {
        onFrame_();
    }
}

}  // namespace lumivid
