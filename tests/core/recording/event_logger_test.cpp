/*
 * Tests for EventLogger, which turns pointer positions and button presses on screen into rows of
 * time and position relative to a recorded rectangle, and at finish moves those rows onto the
 * movie's clock. Each test calls start with the area before logging. Both sample and press add a
 * pointer row, and a left or right press inside the area also adds a click row. moveRect swaps the
 * area while logging goes on, and finish takes the origin, duration and a PauseClock.
 */
#include "core/recording/event_logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace lumivid {
namespace {

using Row = RecordingEvents::Row;

// The recorded area: 800 x 600 pixels at (100, 200), origin top-left.
const QRectF kArea(100, 200, 800, 600);

// One table row: a point on screen and the fractions of the area's width and height it should map
// to.
struct Position {
    QPointF global;
    double x;
    double y;
};

// Each fraction is the offset from the area's corner over the area's size: (50, 100) gives (50 −
// 100) / 800 = −0.0625 and (100 − 200) / 600 = −1/6, so points outside the area are kept, not
// clamped.
TEST(EventLogger, NormalisesPositionsToTheArea) {
    const Position table[] = {
        {{500, 500}, 0.5, 0.5},
        {{100, 200}, 0, 0},
        {{900, 800}, 1, 1},
        {{50, 100}, -0.0625, -1.0 / 6},
    };
    EventLogger logger;
    logger.start(kArea);
    for (const Position& p : table) logger.sample(1, p.global);
    ASSERT_EQ(logger.samples().size(), std::size(table));
    for (std::size_t i = 0; i < std::size(table); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(logger.samples()[i][1], table[i].x);
        EXPECT_DOUBLE_EQ(logger.samples()[i][2], table[i].y);
    }
}

struct Press {
    QPointF global;
    EventLogger::Button button;
    bool click;
};

// Edges count as inside: x = 100 maps to 0 and y = 800 maps to 1, while y = 801 maps to about
// 1.0017 and is no click.
TEST(EventLogger, LeftAndRightPressesInsideTheAreaAreClicks) {
    const Press table[] = {
        {{500, 500}, EventLogger::Button::left, true},   {{500, 500}, EventLogger::Button::right, true},
        {{500, 500}, EventLogger::Button::other, false}, {{100, 500}, EventLogger::Button::left, true},  // left edge
        {{500, 800}, EventLogger::Button::left, true},                                                   // bottom edge
        {{99.2, 500}, EventLogger::Button::left, false},  // just outside: x = -0.001
        {{500, 801}, EventLogger::Button::right, false},
    };
    for (const Press& p : table) {
        SCOPED_TRACE(p.global.x());
        EventLogger logger;
        logger.start(kArea);
        logger.press(3, p.global, p.button);
        EXPECT_EQ(logger.clicks().size(), p.click ? 1u : 0u);
        EXPECT_EQ(logger.samples().size(), 1u);  // every press is a pointer row
    }
}

// After the move the area is (400, 300, 800, 600), so (800, 600) lands at (400 / 800, 300 / 600) =
// (0.5, 0.5); with the old area it would have mapped to (0.875, 0.667).
TEST(EventLogger, FollowsAMovedWindow) {
    EventLogger logger;
    logger.start(kArea);
    logger.press(1, {500, 500}, EventLogger::Button::left);
    logger.moveRect(kArea.translated(300, 100));
    logger.press(2, {800, 600}, EventLogger::Button::left);
    ASSERT_EQ(logger.clicks().size(), 2u);
    EXPECT_EQ(logger.clicks()[1], (Row{2, 0.5, 0.5}));
}

// The pointer's sampler thread adds rows while the recorder's thread follows a window that
// moves and changes size back and forth: every row is placed in one of the two rectangles,
// never in a mix of them (the thread sanitizer also sees any unlocked access).
TEST(EventLogger, RowsFromTheSamplerThreadLandInOneWholeRectangle) {
    const QRectF first = kArea;
    const QRectF second(400, 100, 400, 300);
    const QPointF at(500, 500);
    const Row inFirst{0, 0.5, 0.5};
    // In the second rectangle (500, 500) maps to ((500 − 400) / 400, (500 − 100) / 300) = (0.25,
    // 4/3); a row such as (0.5, 4/3), with the x of one rectangle and the y of the other, counts
    // as mixed.
    const Row inSecond{0, 0.25, 4.0 / 3};
    EventLogger logger;
    logger.start(first);
    constexpr int kRows = 20000;
    std::atomic<bool> sampling{true};
    std::jthread sampler([&] {
        for (int i = 0; i < kRows; ++i) {
            if (i % 2 == 0) {
                logger.sample(i, at);
            } else {
                logger.press(i, at, EventLogger::Button::left);
            }
        }
        sampling = false;
    });
    // The main thread keeps swapping rectangles until the sampler clears the flag, so the swaps
    // overlap the logging from start to end.
    for (int i = 0; sampling; ++i) logger.moveRect(i % 2 == 0 ? second : first);
    sampler.join();
    const std::vector<Row> rows = logger.samples();
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kRows));
    int mixed = 0;
    for (const Row& row : rows) {
        const bool whole =
            (row[1] == inFirst[1] && row[2] == inFirst[2]) || (row[1] == inSecond[1] && row[2] == inSecond[2]);
        if (!whole) ++mixed;
    }
    EXPECT_EQ(mixed, 0);
}

struct Placed {
    double host;
    bool click;
    std::optional<double> movieTime;  // none: dropped
};

TEST(EventLogger, FinishPutsRowsOnTheMovieClock) {
    PauseClock pauses;
    pauses.pause(10);
    pauses.resume(15);
    const double origin = 2;
    const double duration = 30;
    // With origin 2 and the gap 10...15, movie time m is host m + 2 before the gap and
    // m + 7 after it.
    const Placed table[] = {
        {16, false, 9},
        {12, false, std::nullopt},
        {14.99, true, std::nullopt},
        {1.85, false, -0.15},
        {1.75, false, std::nullopt},
        {37.2, false, 30.2},
        {37.21, false, std::nullopt},
        {37.05, true, std::nullopt},
        {2, true, 0},
        {37, true, 30},
        {1.99, true, std::nullopt},
    };
    for (const Placed& p : table) {
        SCOPED_TRACE(p.host);
        EventLogger logger;
        logger.start(kArea);
        if (p.click) {
            logger.press(p.host, {500, 500}, EventLogger::Button::left);
        } else {
            logger.sample(p.host, {500, 500});
        }
        const RecordingEvents events = logger.finish(origin, duration, pauses);
        const auto& rows = p.click ? events.clicks : events.cursor;
        ASSERT_EQ(rows.size(), p.movieTime ? 1u : 0u);
        if (p.movieTime) {
            EXPECT_NEAR(rows[0][0], *p.movieTime, 1e-9);
            EXPECT_EQ(rows[0][1], 0.5);
            EXPECT_EQ(rows[0][2], 0.5);
        }
    }
}

TEST(EventLogger, FinishSortsPointerRowsAndKeepsClickOrder) {
    EventLogger logger;
    logger.start(kArea);
    logger.sample(3, {100, 200});
    logger.press(2, {500, 500}, EventLogger::Button::left);
    logger.sample(2, {900, 800});  // same time as the press: keeps its logged place
    logger.press(1, {900, 800}, EventLogger::Button::right);
    const RecordingEvents events = logger.finish(0, 10, PauseClock());
    // Two pointer rows share time 2 and keep the order they were logged in; clicks stay in press
    // order, 2 before 1.
    EXPECT_EQ(events.cursor, (std::vector<Row>{{1, 1, 1}, {2, 0.5, 0.5}, {2, 1, 1}, {3, 0, 0}}));
    EXPECT_EQ(events.clicks, (std::vector<Row>{{2, 0.5, 0.5}, {1, 1, 1}}));
    EXPECT_EQ(events.version, 1);
    EXPECT_EQ(events.duration, 10);
}

TEST(EventLogger, FinishWithoutStartGivesEmptyListsAndTheDuration) {
    // A logger that was never started still returns the duration it is given, with both lists
    // empty.
    const RecordingEvents events = EventLogger().finish(5, 12.5, PauseClock());
    EXPECT_TRUE(events.cursor.empty());
    EXPECT_TRUE(events.clicks.empty());
    EXPECT_EQ(events.duration, 12.5);
}

}  // namespace
}  // namespace lumivid
