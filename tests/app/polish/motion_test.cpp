/*
 * Drives Animator on a ManualClock, so every value is read at an exact millisecond: spring tests
 * check the swing period, settling, overshoot and that velocity carries over to a new target, and
 * curve tests check timed and repeating easing. withMotion tests set LUMIVID_REDUCED_MOTION to
 * choose spring or fade, then check that results and exceptions pass through. They also check that
 * MotionTransaction::current() is empty again afterwards, and that setTarget jumps outside
 * withMotion but animates inside it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "app/polish/animator.h"
#include "app/polish/manual_clock.h"
#include "app/polish/motion.h"
#include "app/polish/with_motion.h"

namespace lumivid {
namespace {

// One spring to try: responseS is in seconds and fraction is the damping fraction, where 1.0 is
// critical and 1.6 overdamped.
struct SpringCase {
    const char* name;
    double responseS;
    double fraction;
};

const SpringCase kSprings[] = {
    {"spring preset", 0.32, 0.86}, {"snappy preset", 0.22, 0.85}, {"button press", 0.2, 0.7},
    {"switch flip", 0.25, 0.8},    {"critical", 0.3, 1.0},        {"overdamped", 0.3, 1.6},
};

// Rounds to the nearest millisecond, e.g. a quarter of 0.22 s is 0.055 s, giving 55 ms.
std::int64_t msOf(double seconds) { return std::llround(seconds * 1000.0); }

// The response is what a designer tunes: without damping the value swings out to the far side
// of the target and back to where it started once every response.
TEST(SpringTest, AnUndampedSpringSwingsOnceEveryResponse) {
    for (const double responseS : {0.2, 0.32, 0.5}) {
        SCOPED_TRACE(responseS);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, Animation::spring(responseS, 0.0));
        const struct {
            double share;  // of the response
            double value;
        } moments[] = {{0.25, 1.0}, {0.5, 2.0}, {0.75, 1.0}, {1.0, 0.0}, {1.5, 2.0}, {2.0, 0.0}};
        std::int64_t elapsed = 0;
        for (const auto& m : moments) {
            SCOPED_TRACE(m.share);
            // Advances by the gap to the next rounded moment, so the clock's total always equals
            // msOf of the share and rounding errors cannot pile up; for 0.32 s the first two steps
            // are 80 ms each.
            clock.advance(msOf(m.share * responseS) - elapsed);
            elapsed = msOf(m.share * responseS);
            EXPECT_NEAR(animator.value(), m.value, 0.02);
        }
        EXPECT_TRUE(animator.isRunning()) << "nothing takes the energy out of it";
    }
}

// Not at once, within about its response, and then at rest exactly on the target (a slow,
// overdamped spring takes longer).
TEST(SpringTest, ArrivesWithinAboutItsResponseAndComesToRestOnTheTarget) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, Animation::spring(c.responseS, c.fraction));
        const struct {
            double share;    // of the response
            double low;      // the value lies in low..high
            double high;
        } moments[] = {
            {0.1, 0.0, 0.2},    // on its way, far from there yet
            {1.0, 0.85, 1.15},  // about there after one response
            {2.0, 0.98, 1.02},  // there after two
        };
        std::int64_t elapsed = 0;
        for (const auto& m : moments) {
            SCOPED_TRACE(m.share);
            // The same cumulative stepping: for the 0.22 s snappy spring the moments fall at 22,
            // 220 and 440 ms.
            clock.advance(msOf(m.share * c.responseS) - elapsed);
            elapsed = msOf(m.share * c.responseS);
            EXPECT_GE(animator.value(), m.low);
            EXPECT_LE(animator.value(), m.high);
        }
        // Three seconds is far past two responses of any case here, so only a settled spring
        // passes: the value is exactly 1.0 and the velocity exactly zero, not merely close.
        clock.advance(3000);
        EXPECT_EQ(animator.value(), 1.0);
        EXPECT_EQ(animator.velocity(), 0.0);
        EXPECT_FALSE(animator.isRunning());
        EXPECT_EQ(clock.pendingCount(), 0u) << "a settled spring asks for no more frames";
    }
}

// The damping fraction is the share of critical damping: below one the value swings past the
// target by the damped oscillator's textbook amount, from one on it never passes it.
TEST(SpringTest, OnlyAnUnderdampedSpringOvershootsAndByTheTextbookAmount) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, Animation::spring(c.responseS, c.fraction));
        double peak = 0.0;
        // Sampling every millisecond for 1.5 s catches the first peak closely enough for the 1e-4
        // tolerance below.
        for (int ms = 0; ms < 1500; ++ms) {
            clock.advance(1);
            peak = std::max(peak, animator.value());
        }
        if (c.fraction < 1.0) {
            // Overshoot is e^(−πζ/√(1−ζ²)); for the button press, ζ = 0.7 gives √0.51 ≈ 0.714 and
            // e^(−3.08) ≈ 0.046, so the peak lies about 4.6% past 1.
            const double expected = std::exp(-std::numbers::pi * c.fraction / std::sqrt(1 - c.fraction * c.fraction));
            EXPECT_NEAR(peak - 1.0, expected, 1e-4);
        } else {
            EXPECT_LE(peak, 1.0);
        }
    }
}

// A new target takes over the motion as it is: no jump and no stop. Sent back while rising,
// the value still rises for a moment, then turns and comes to rest on the new target.
TEST(SpringTest, MovingTheTargetKeepsTheVelocity) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        const Animation spring = Animation::spring(c.responseS, c.fraction);
        animator.animateTo(1.0, spring);
        // A quarter response in, every case here is still moving up, which the assertion below
        // requires.
        clock.advance(msOf(0.25 * c.responseS));
        const double valueBefore = animator.value();
        const double velocityBefore = animator.velocity();
        ASSERT_GT(velocityBefore, 0.0);
        animator.animateTo(-0.5, spring);
        // Retargeting must leave the value exactly as it was and the velocity within 1e-9: the new
        // spring starts from the current motion.
        EXPECT_DOUBLE_EQ(animator.value(), valueBefore);
        EXPECT_NEAR(animator.velocity(), velocityBefore, 1e-9);

        // Five milliseconds on, the upward velocity still wins over the pull towards −0.5.
        clock.advance(5);
        EXPECT_GT(animator.value(), valueBefore) << "carried on by its speed";
        double highest = animator.value();
        double lowest = animator.value();
        for (int ms = 0; ms < 3000; ++ms) {
            clock.advance(1);
            highest = std::max(highest, animator.value());
            lowest = std::min(lowest, animator.value());
        }
        // Turning before 1.0 shows the old target no longer pulls; going below zero shows it
        // crossed its start on the way down.
        EXPECT_LT(highest, 1.0) << "it never reaches the target it left";
        EXPECT_LT(lowest, 0.0);
        EXPECT_EQ(animator.value(), -0.5);
        EXPECT_FALSE(animator.isRunning());
    }
}

// At the midpoint of the 0.2 s fade the value sits within 0.001 of half; ease-out is already
// 35–60% done after a quarter of its time; linear over 1 s is 0.25 at 250 ms.
TEST(CurveTest, TimedCurvesReachTheirTargetOnTime) {
    const struct {
        const char* name;
        Animation animation;
        int atMs;
        double low;
        double high;
    } cases[] = {
        {"fade, half way is half done", Motion::fade(), 100, 0.499, 0.501},
        {"fade, done at 0.2 s", Motion::fade(), 200, 1.0, 1.0},
        {"ease-out starts fast", Animation::easeOut(0.12), 30, 0.35, 0.6},
        {"ease-out done at 0.12 s", Animation::easeOut(0.12), 120, 1.0, 1.0},
        {"linear", Animation::linear(1.0), 250, 0.249, 0.251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, c.animation);
        clock.advance(c.atMs);
        EXPECT_GE(animator.value(), c.low);
        EXPECT_LE(animator.value(), c.high);
    }
}

// The 0.9 s easeInOut repeats: reverse reaches 1 at 900 ms, returns to 0 at 1800 ms and is half
// way down at 1350 ms, while restart is half way at 450 ms and back at 0 at 900 ms.
TEST(CurveTest, RepeatingCurvesSwingOrRestart) {
    const struct {
        const char* name;
        Animator::Repeat repeat;
        int atMs;
        double expected;
    } cases[] = {
        {"reverse, top at one period", Animator::Repeat::reverse, 900, 1.0},
        {"reverse, back at two periods", Animator::Repeat::reverse, 1800, 0.0},
        {"reverse, half way down", Animator::Repeat::reverse, 1350, 0.5},
        {"restart, half way", Animator::Repeat::restart, 450, 0.5},
        {"restart, from the start again", Animator::Repeat::restart, 900, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.repeatForever(0.0, 1.0, Animation::easeInOut(0.9), c.repeat);
        clock.advance(c.atMs);
        EXPECT_NEAR(animator.value(), c.expected, 1e-3);
        EXPECT_TRUE(animator.isRunning());
    }
}

// The setting is read on each call: "1" gives the fade, while "0" and an empty value both give the
// spring.
TEST(WithMotionTest, ChoosesSpringOrFadeAfreshOnEveryCall) {
    const struct {
        const char* name;
        const char* setting;
        Animation expected;
    } cases[] = {
        {"motion on", "0", Motion::spring()},
        {"less motion", "1", Motion::fade()},
        {"motion on again", "", Motion::spring()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.setting);
        // The body reads the transaction withMotion opened, so seen holds the animation chosen for
        // this call.
        const std::optional<Animation> seen = withMotion([] { return MotionTransaction::current(); });
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.expected);
        // Once withMotion returns, no transaction is left open.
        EXPECT_FALSE(MotionTransaction::current().has_value());
    }
    // Cleared so later tests start with motion on.
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

// withMotion hands back a value, an empty optional and nothing at all for a void body, and a
// throwing body's exception reaches the caller.
TEST(WithMotionTest, HandsBackTheResultAndPassesFailuresOn) {
    EXPECT_EQ(withMotion([] { return 42; }), 42);
    EXPECT_EQ(withMotion([]() -> std::optional<int> { return std::nullopt; }), std::nullopt);
    int changed = 0;
    withMotion([&] { changed = 7; });
    EXPECT_EQ(changed, 7);
    EXPECT_THROW(withMotion([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
    EXPECT_FALSE(MotionTransaction::current().has_value()) << "a failed body leaves no transaction behind";
}

TEST(WithMotionTest, ChangesInsideAnimateAndChangesOutsideJump) {
    // Cleared so the change inside withMotion animates with the spring rather than the fade.
    qunsetenv("LUMIVID_REDUCED_MOTION");
    ManualClock clock;
    Animator animator(0.0, clock);
    // Outside withMotion the target is taken at once, with nothing left running.
    animator.setTarget(1.0);
    EXPECT_EQ(animator.value(), 1.0);
    EXPECT_FALSE(animator.isRunning());
    withMotion([&] { animator.setTarget(0.0); });
    EXPECT_TRUE(animator.isRunning());
    // After 100 ms the spring from 1 to 0 is part way, strictly between the two.
    clock.advance(100);
    EXPECT_GT(animator.value(), 0.0);
    EXPECT_LT(animator.value(), 1.0);
}

}  // namespace
}  // namespace lumivid
