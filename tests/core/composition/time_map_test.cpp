#include "core/composition/time_map.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace lumivid {
namespace {

using Piece = TimeMap::Piece;

ProjectSettings edited(double trimStart, std::optional<double> trimEnd, std::vector<CutSegment> cuts,
                       std::vector<SpeedSegment> speeds) {
    ProjectSettings settings;
    settings.trimStart = trimStart;
    settings.trimEnd = trimEnd;
    settings.cuts = std::move(cuts);
    settings.speeds = std::move(speeds);
    return settings;
}

CutSegment cut(double start, double end) { return CutSegment{Uuid::random(), start, end}; }
SpeedSegment speed(double start, double end, double rate) { return SpeedSegment{Uuid::random(), start, end, rate}; }

struct PiecesCase {
    std::string name;
    ProjectSettings settings;
    double duration;
    std::vector<Piece> pieces;
    double compDuration;
};

TEST(TimeMapTest, BuildsPieces) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<PiecesCase> cases{
        {"trims, a cut and a speed", edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}), 10,
         {{1, 3, 0, 1}, {4, 5, 2, 1}, {5, 7, 3, 2}, {7, 9, 4, 1}}, 6},
        {"no edits", ProjectSettings{}, 10, {{0, 10, 0, 1}}, 10},
        {"a cut over everything", edited(0, std::nullopt, {cut(-1, 11)}, {}), 10, {}, 0},
        {"trim end before trim start", edited(5, 4, {}, {}), 10, {}, 0},
        {"trim end equal to trim start", edited(5, 5, {}, {}), 10, {}, 0},
        {"what is left is 0.01 s", edited(0, std::nullopt, {cut(0, 9.99)}, {}), 10, {}, 0},
        {"what is left is 0.025 s", edited(0, std::nullopt, {cut(0, 9.975)}, {}), 10,
         {{9.975, 10, 0, 1}}, 0.025},
        {"a speed sliver is skipped", edited(0, std::nullopt, {}, {speed(2, 2.005, 3)}), 10,
         {{0, 2, 0, 1}, {2.005, 10, 2, 1}}, 9.995},
        {"slow rates stop at 0.25", edited(0, std::nullopt, {}, {speed(2, 4, 0.1)}), 10,
         {{0, 2, 0, 1}, {2, 4, 2, 0.25}, {4, 10, 10, 1}}, 16},
        {"a rate that is not a number plays at 0.25", edited(0, std::nullopt, {}, {speed(2, 4, nan)}), 10,
         {{0, 2, 0, 1}, {2, 4, 2, 0.25}, {4, 10, 10, 1}}, 16},
        {"overlapping speeds: the first in the list wins",
         edited(0, std::nullopt, {}, {speed(2, 6, 2), speed(4, 8, 4)}), 10,
         {{0, 2, 0, 1}, {2, 4, 2, 2}, {4, 6, 3, 2}, {6, 8, 4, 4}, {8, 10, 4.5, 1}}, 6.5},
        {"trim end past the duration", edited(0, 50, {}, {}), 10, {{0, 10, 0, 1}}, 10},
        {"negative trim start", edited(-3, std::nullopt, {}, {}), 10, {{0, 10, 0, 1}}, 10},
        {"cuts in any order", edited(0, std::nullopt, {cut(6, 7), cut(1, 2)}, {}), 10,
         {{0, 1, 0, 1}, {2, 6, 1, 1}, {7, 10, 5, 1}}, 8},
        {"a cut that only touches the kept range", edited(2, 8, {cut(8, 9)}, {}), 10, {{2, 8, 0, 1}}, 6},
        {"a duration that is not a number keeps nothing", ProjectSettings{}, nan, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeMap map(c.settings, c.duration);
        ASSERT_EQ(map.pieces().size(), c.pieces.size());
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_NEAR(map.pieces()[i].src0, c.pieces[i].src0, 1e-9);
            EXPECT_NEAR(map.pieces()[i].src1, c.pieces[i].src1, 1e-9);
            EXPECT_NEAR(map.pieces()[i].comp0, c.pieces[i].comp0, 1e-9);
            EXPECT_DOUBLE_EQ(map.pieces()[i].rate, c.pieces[i].rate);
        }
        EXPECT_NEAR(map.compDuration(), c.compDuration, 1e-9);
    }
}

struct MappingCase {
    double in;
    double out;
};

TEST(TimeMapTest, MapsOutputTimeToSourceTime) {
    const TimeMap map(edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}), 10);
    const std::vector<MappingCase> cases{
        {-1, 1}, {0, 1}, {1.5, 2.5}, {2, 4}, {3.5, 6}, {5, 8}, {6, 9}, {7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(map.source(c.in), c.out, 1e-9);
    }
}

TEST(TimeMapTest, MapsSourceTimeToOutputTime) {
    const TimeMap map(edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}), 10);
    const std::vector<MappingCase> cases{
        {0.5, 0}, {1, 0}, {3, 2}, {3.5, 2}, {4, 2}, {6, 3.5}, {9, 6}, {9.5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(map.composition(c.in), c.out, 1e-9);
    }
}

TEST(TimeMapTest, MappingsAreInverseInsideTheOutput) {
    const TimeMap map(edited(0.5, 19, {cut(3, 4), cut(10, 12.5)}, {speed(5, 7, 2), speed(14, 16, 0.5)}), 20);
    for (double t = 0; t < map.compDuration(); t += 0.0137) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(map.composition(map.source(t)), t, 1e-9);
    }
}

TEST(TimeMapTest, EmptyMapPassesTimesThrough) {
    const TimeMap map(edited(0, std::nullopt, {cut(0, 10)}, {}), 10);
    for (double t : {-2.0, 0.0, 3.3, 12.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(map.source(t), t);
        EXPECT_EQ(map.composition(t), 0);
    }
}

TEST(TimeMapTest, CutWithATimeThatIsNotANumberIsLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TimeMap map(edited(0, std::nullopt, {cut(nan, 2), cut(4, nan), cut(6, 7)}, {}), 10);
    ASSERT_EQ(map.pieces().size(), 2u);
    EXPECT_EQ(map.pieces()[0], (Piece{0, 6, 0, 1}));
    EXPECT_EQ(map.pieces()[1], (Piece{7, 10, 6, 1}));
}

}  // namespace
}  // namespace lumivid
