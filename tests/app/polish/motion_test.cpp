#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>

#include "app/polish/animator.h"
#include "app/polish/manual_clock.h"
#include "app/polish/motion.h"
#include "app/polish/spring.h"
#include "app/polish/with_motion.h"

namespace lumivid {
namespace {

// The spring's equation of motion, x'' = −k (x − target) − c x', integrated numerically with
// small fourth-order Runge–Kutta steps: an independent account of where the spring should be.
struct Reference {
    double k = 0;
    double c = 0;
    double x = 0;
    double v = 0;

    Reference(double responseS, double fraction, double x0)
        : k(std::pow(2 * std::numbers::pi / responseS, 2)), c(4 * std::numbers::pi * fraction / responseS), x(x0) {}

    void run(double target, double seconds) {
        constexpr double h = 1e-5;
        const auto accel = [&](double px, double pv) { return -k * (px - target) - c * pv; };
        for (double t = 0; t < seconds - h / 2; t += h) {
            const double k1x = v, k1v = accel(x, v);
            const double k2x = v + h / 2 * k1v, k2v = accel(x + h / 2 * k1x, v + h / 2 * k1v);
            const double k3x = v + h / 2 * k2v, k3v = accel(x + h / 2 * k2x, v + h / 2 * k2v);
            const double k4x = v + h * k3v, k4v = accel(x + h * k3x, v + h * k3v);
            x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
            v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
        }
    }
};

struct SpringCase {
    const char* name;
    double responseS;
    double fraction;
};

const SpringCase kSprings[] = {
    {"spring preset", 0.32, 0.86}, {"snappy preset", 0.22, 0.85}, {"button press", 0.2, 0.7},
    {"switch flip", 0.25, 0.8},    {"critical", 0.3, 1.0},        {"overdamped", 0.3, 1.6},
};

TEST(SpringTest, StiffnessAndDampingFollowResponseAndFraction) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        const Spring spring(c.responseS, c.fraction);
        EXPECT_NEAR(spring.stiffness(), std::pow(2 * std::numbers::pi / c.responseS, 2), 1e-9);
        EXPECT_NEAR(spring.damping(), 4 * std::numbers::pi * c.fraction / c.responseS, 1e-9);
    }
}

TEST(SpringTest, AnimatorFollowsTheEquationOfMotionAndSettles) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, Animation::spring(c.responseS, c.fraction));
        Reference reference(c.responseS, c.fraction, 0.0);
        // Uneven steps: the path must not depend on when frames happen to fall.
        for (const int stepMs : {16, 7, 33, 50, 100, 16, 250}) {
            clock.advance(stepMs);
            reference.run(1.0, stepMs / 1000.0);
            // Once at rest the animator snaps to its target; it may differ by the rest margin.
            const double tolerance = animator.isRunning() ? 1e-4 : 1e-3;
            EXPECT_NEAR(animator.value(), reference.x, tolerance);
            EXPECT_NEAR(animator.velocity(), reference.v, tolerance * 10);
        }
        clock.advance(3000);
        EXPECT_EQ(animator.value(), 1.0);
        EXPECT_FALSE(animator.isRunning());
        EXPECT_EQ(clock.pendingCount(), 0u) << "a settled spring asks for no more frames";
    }
}

TEST(SpringTest, UnderdampedSpringOvershootsByTheTextbookAmount) {
    for (const SpringCase& c : kSprings) {
        if (c.fraction >= 1.0) {
            continue;
        }
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        animator.animateTo(1.0, Animation::spring(c.responseS, c.fraction));
        double peak = 0.0;
        for (int ms = 0; ms < 1500; ++ms) {
            clock.advance(1);
            peak = std::max(peak, animator.value());
        }
        const double expected = std::exp(-std::numbers::pi * c.fraction / std::sqrt(1 - c.fraction * c.fraction));
        EXPECT_NEAR(peak - 1.0, expected, 1e-4);
    }
}

TEST(SpringTest, MovingTheTargetKeepsTheVelocity) {
    for (const SpringCase& c : kSprings) {
        SCOPED_TRACE(c.name);
        ManualClock clock;
        Animator animator(0.0, clock);
        const Animation spring = Animation::spring(c.responseS, c.fraction);
        animator.animateTo(1.0, spring);
        clock.advance(80);
        const double valueBefore = animator.value();
        const double velocityBefore = animator.velocity();
        ASSERT_GT(velocityBefore, 0.0);
        animator.animateTo(-0.5, spring);
        EXPECT_DOUBLE_EQ(animator.value(), valueBefore);
        EXPECT_NEAR(animator.velocity(), velocityBefore, 1e-9);

        Reference reference(c.responseS, c.fraction, 0.0);
        reference.run(1.0, 0.080);
        reference.run(-0.5, 0.120);
        clock.advance(120);
        EXPECT_NEAR(animator.value(), reference.x, 1e-4);
    }
}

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
        const std::optional<Animation> seen = withMotion([] { return MotionTransaction::current(); });
        ASSERT_TRUE(seen.has_value());
        EXPECT_EQ(*seen, c.expected);
        EXPECT_FALSE(MotionTransaction::current().has_value());
    }
    qunsetenv("LUMIVID_REDUCED_MOTION");
}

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
    qunsetenv("LUMIVID_REDUCED_MOTION");
    ManualClock clock;
    Animator animator(0.0, clock);
    animator.setTarget(1.0);
    EXPECT_EQ(animator.value(), 1.0);
    EXPECT_FALSE(animator.isRunning());
    withMotion([&] { animator.setTarget(0.0); });
    EXPECT_TRUE(animator.isRunning());
    clock.advance(100);
    EXPECT_GT(animator.value(), 0.0);
    EXPECT_LT(animator.value(), 1.0);
}

}  // namespace
}  // namespace lumivid
