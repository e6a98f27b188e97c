/*
 * Tests for PauseClock, which stores pause and resume times as gaps. For a moment t, it answers
 * whether t falls in a gap, how much paused time lies before t, and what t becomes once the closed
 * gaps before it are taken out. A gap stays open until resume. The tests also fix how repeated or
 * out-of-order calls are handled.
 */
#include "core/recording/pause_clock.h"

#include <gtest/gtest.h>

#include <optional>

namespace lumivid {
namespace {

// Builds a clock from (start, end) pairs; an empty end leaves that gap open.
PauseClock clockWith(std::initializer_list<std::pair<double, std::optional<double>>> gaps) {
    PauseClock clock;
    for (const auto& [start, end] : gaps) {
        clock.pause(start);
        if (end) clock.resume(*end);
    }
    return clock;
}

struct Moment {
    double t;
    std::optional<double> shifted;
    double pausedBefore;
};

// A gap includes its start and excludes its end, so 15 maps to 15 − 5 = 10. Moments in the open
// gap from 20 on have no shifted value and count paused time up to t: 100 gives 5 + 80 = 85.
TEST(PauseClock, MapsMomentsAroundAClosedAndAnOpenGap) {
    const PauseClock clock = clockWith({{10, 15}, {20, std::nullopt}});
    const Moment table[] = {
        {5, 5, 0},   {10, std::nullopt, 0}, {12, std::nullopt, 2}, {14.9, std::nullopt, 4.9}, {15, 10, 5},
        {17, 12, 5}, {19, 14, 5},           {20, std::nullopt, 5}, {25, std::nullopt, 10},    {100, std::nullopt, 85},
    };
    for (const Moment& m : table) {
        SCOPED_TRACE(m.t);
        EXPECT_EQ(clock.shifted(m.t).has_value(), m.shifted.has_value());
        if (m.shifted) {
            EXPECT_DOUBLE_EQ(*clock.shifted(m.t), *m.shifted);
        }
        EXPECT_DOUBLE_EQ(clock.paused(m.t), m.pausedBefore);
        EXPECT_EQ(clock.isInPause(m.t), !m.shifted.has_value());
    }
    EXPECT_TRUE(clock.isPaused());
}

TEST(PauseClock, EmptyClockChangesNothing) {
    const PauseClock clock;
    for (double t : {-3.0, 0.0, 7.5, 1e6}) {
        EXPECT_EQ(clock.shifted(t), t);
        EXPECT_EQ(clock.paused(t), 0);
        EXPECT_FALSE(clock.isInPause(t));
    }
    EXPECT_FALSE(clock.isPaused());
}

TEST(PauseClock, SecondPauseKeepsTheFirstTime) {
    PauseClock clock;
    clock.pause(10);
    clock.pause(12);
    ASSERT_EQ(clock.gaps().size(), 1u);
    EXPECT_EQ(clock.gaps()[0], (PauseClock::Gap{10, std::nullopt}));
}

TEST(PauseClock, ResumeWithoutPauseChangesNothing) {
    PauseClock clock;
    clock.resume(5);
    EXPECT_EQ(clock, PauseClock());
    clock.pause(1);
    clock.resume(2);
    const PauseClock closed = clock;
    clock.resume(3);
    EXPECT_EQ(clock, closed);
}

// A resume earlier than its pause is held at the pause time, so the gap {10, 10} ends the pause
// but removes no time.
TEST(PauseClock, ResumeBeforeThePauseLeavesAGapOfNoLength) {
    PauseClock clock;
    clock.pause(10);
    clock.resume(8);
    EXPECT_EQ(clock.gaps()[0], (PauseClock::Gap{10, 10.0}));
    EXPECT_FALSE(clock.isPaused());
    for (double t : {9.0, 10.0, 11.0}) {
        EXPECT_FALSE(clock.isInPause(t));
        EXPECT_EQ(clock.shifted(t), t);
    }
}

TEST(PauseClock, EndOfAGapIsOutsideAndShiftedByItsWholeLength) {
    const PauseClock clock = clockWith({{3, 4.5}});
    EXPECT_FALSE(clock.isInPause(4.5));
    EXPECT_DOUBLE_EQ(*clock.shifted(4.5), 3);
    EXPECT_TRUE(clock.isInPause(3));
}

TEST(PauseClock, EqualityComparesEveryGap) {
    EXPECT_EQ(clockWith({{1, 2}, {3, std::nullopt}}), clockWith({{1, 2}, {3, std::nullopt}}));
    EXPECT_NE(clockWith({{1, 2}, {3, std::nullopt}}), clockWith({{1, 2}, {3, 4}}));
    EXPECT_NE(clockWith({{1, 2}}), clockWith({{1, 2}, {3, 4}}));
}

}  // namespace
}  // namespace lumivid
