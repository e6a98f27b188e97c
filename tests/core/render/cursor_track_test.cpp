#include "core/render/cursor_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace lumivid {
namespace {

using Rows = std::vector<std::vector<double>>;

TEST(CursorTrackTest, GivesNoTrackWithoutRowsOrLength) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        Rows rows;
        double duration;
    };
    const std::vector<Case> cases{
        {"no rows", {}, 5},
        {"only short rows", {{0, 0.5}, {1}, {}}, 5},
        {"zero duration", {{0, 0.5, 0.5}}, 0},
        {"negative duration", {{0, 0.5, 0.5}}, -1},
        {"duration not a number", {{0, 0.5, 0.5}}, nan},
        {"only rows that are not finite", {{nan, 0.5, 0.5}, {1, INFINITY, 0.5}}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CursorTrack::make(c.rows, c.duration, 20).has_value());
    }
}

TEST(CursorTrackTest, StillPointerStaysPut) {
    for (double omega : {0.0, 4.0, 20.8, 40.0}) {
        SCOPED_TRACE(omega);
        const auto track = CursorTrack::make({{0, 0.5, 0.5}}, 1, omega);
        ASSERT_TRUE(track);
        for (double t = 0; t <= 1.1; t += 0.05) EXPECT_EQ(track->position(t), QPointF(0.5, 0.5));
    }
}

TEST(CursorTrackTest, FollowsTheRawPathWithoutSmoothing) {
    // Rows out of order, one too short, one with extra values: sorted, skipped, trimmed.
    const Rows rows{{1, 1, 0.5, 99}, {0.5}, {0, 0, 0}};
    const auto track = CursorTrack::make(rows, 1, 0);
    ASSERT_TRUE(track);
    // The raw path runs from (0, 0) at 0 s to (1, 0.5) at 1 s; the track keeps to it within the
    // distance the path covers in one grid step.
    const double step = 1 / CursorTrack::rate;
    for (double t = 0; t <= 1.0; t += 0.01) {
        SCOPED_TRACE(t);
        const QPointF p = track->position(t);
        EXPECT_NEAR(p.x(), t, step);
        EXPECT_NEAR(p.y(), 0.5 * t, 0.5 * step);
    }
    EXPECT_NEAR(track->position(1.0).x(), 1.0, 1e-12) << "the end of the path";
}

TEST(CursorTrackTest, HoldsTheFirstPointBeforeTheFirstRow) {
    const auto track = CursorTrack::make({{2, 0.3, 0.7}, {3, 0.9, 0.1}}, 4, 0);
    ASSERT_TRUE(track);
    EXPECT_EQ(track->position(0), QPointF(0.3, 0.7));
    EXPECT_EQ(track->position(1.9), QPointF(0.3, 0.7));
}

// The first grid time at which x reaches 0.9 after the jump at 0.5 s.
double settleTime(const CursorTrack& track) {
    for (int i = 0; i < 360; ++i)
        if (track.position(i / 120.0).x() >= 0.9) return i / 120.0 - 0.5;
    return INFINITY;
}

TEST(CursorTrackTest, SpringGlidesAfterAJump) {
    // Of two rows at 0.5 s the later wins: the target jumps from x = 0 to x = 1 there.
    const Rows jump{{0, 0, 0}, {0.5, 0, 0}, {0.5, 1, 0}, {5, 1, 0}};
    struct Case {
        double omega;
        double settle;
        double tolerance;
    };
    for (const Case& c : {Case{40, 0.09, 0.02}, Case{20.8, 0.18, 0.02}, Case{4, 0.97, 0.03}}) {
        SCOPED_TRACE(c.omega);
        const auto track = CursorTrack::make(jump, 3, c.omega);
        ASSERT_TRUE(track);
        EXPECT_EQ(track->position(0.49).x(), 0);
        EXPECT_NEAR(settleTime(*track), c.settle, c.tolerance);
        double highest = 0;
        for (int i = 0; i < static_cast<int>(track->size()); ++i)
            highest = std::max(highest, track->position(i / 120.0).x());
        EXPECT_LE(highest, 1.0);  // critically damped: never overshoots
    }
}

TEST(CursorTrackTest, ReadsBetweenAndBeyondTheGrid) {
    const auto track = CursorTrack::make({{0, 0, 0}, {1, 1, 1}}, 1, 0);
    ASSERT_TRUE(track);
    const QPointF first = track->position(0);
    const QPointF second = track->position(1 / 120.0);
    const QPointF last = track->position(1e6);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::string name;
        double t;
        QPointF expected;
    };
    const std::vector<Case> cases{
        {"before zero", -3, first},  {"not a number", nan, first}, {"half a step", 0.5 / 120, (first + second) / 2},
        {"past the grid", 50, last}, {"infinite", INFINITY, last}, {"too large for an integer", 1e300, last},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF p = track->position(c.t);
        EXPECT_NEAR(p.x(), c.expected.x(), 1e-12);
        EXPECT_NEAR(p.y(), c.expected.y(), 1e-12);
    }
    EXPECT_NEAR(last.x(), 1, 1e-12);
}

TEST(CursorTrackTest, HugeDurationIsCapped) {
    // A recording of 30 years asks for no more than one of the longest length kept, and still
    // answers for its whole time.
    const Rows rows{{0, 0.1, 0.1}, {1e9, 0.9, 0.9}};
    const auto track = CursorTrack::make(rows, 1e9, 20);
    const auto longest = CursorTrack::make(rows, CursorTrack::maxDurationSeconds, 20);
    ASSERT_TRUE(track);
    ASSERT_TRUE(longest);
    EXPECT_EQ(track->size(), longest->size());
    EXPECT_LT(CursorTrack::make(rows, CursorTrack::maxDurationSeconds / 2, 20)->size(), longest->size());
    for (const double t : {0.0, 1e3, 1e9}) {
        const QPointF p = track->position(t);
        EXPECT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << t;
    }
}

TEST(CursorTrackTest, VeryFastSpringStaysFinite) {
    // A smoothing far below 0 asks for a spring stiffer than the steps can integrate.
    const auto track = CursorTrack::make({{0, 0, 0}, {0.5, 0, 0}, {0.5, 1, 1}}, 2, 3000);
    ASSERT_TRUE(track);
    for (double t = 0; t < 2; t += 0.01) {
        const QPointF p = track->position(t);
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y())) << t;
        EXPECT_LE(p.x(), 1.0);
    }
}

}  // namespace
}  // namespace lumivid
