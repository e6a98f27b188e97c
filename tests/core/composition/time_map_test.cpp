/*
 * Checks TimeMap, which turns a project's trims, cuts and speed segments over a recording of a
 * given duration into ordered pieces. Each piece plays a source span from src0 to src1, starting
 * at output time comp0, at a rate; source() and composition() map times between the two timelines.
 * The table test fixes exact pieces for edge cases, and separate tests check each mapping and that
 * the two invert each other. The property test compares random edits against expectedOutput, a
 * separate sum of kept length over rate, and checks that the pieces tile output time.
 */
#include "core/composition/time_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace lumivid {
namespace {

using Piece = TimeMap::Piece;

// Builds settings with only trims, cuts and speeds set; every other field keeps its default.
ProjectSettings edited(double trimStart, std::optional<double> trimEnd, std::vector<CutSegment> cuts,
                       std::vector<SpeedSegment> speeds) {
    ProjectSettings settings;
    settings.trimStart = trimStart;
    settings.trimEnd = trimEnd;
    settings.cuts = std::move(cuts);
    settings.speeds = std::move(speeds);
    return settings;
}

// Each segment gets a fresh random id; the tests look only at its times and rate.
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
    // First case: trimming to 1–9 and cutting 3–4 keeps 1–3 and 4–9. The speed edges at 5 and 7
    // split this into 1–3 (2 s), 4–5 (1 s), 5–7 at rate 2 (1 s) and 7–9 (2 s), so comp0 runs 0, 2,
    // 3, 4 and the output lasts 6 s. The 0.01 s and 0.025 s remnants bound where a kept stretch is
    // dropped. Slow rates, NaN included, become 0.25, so 2–4 lasts 8 s and the output 2 + 8 + 6 =
    // 16 s.
    const std::vector<PiecesCase> cases{
        {"trims, a cut and a speed",
         edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}),
         10,
         {{1, 3, 0, 1}, {4, 5, 2, 1}, {5, 7, 3, 2}, {7, 9, 4, 1}},
         6},
        {"no edits", ProjectSettings{}, 10, {{0, 10, 0, 1}}, 10},
        {"a cut over everything", edited(0, std::nullopt, {cut(-1, 11)}, {}), 10, {}, 0},
        {"trim end before trim start", edited(5, 4, {}, {}), 10, {}, 0},
        {"trim end equal to trim start", edited(5, 5, {}, {}), 10, {}, 0},
        {"what is left is 0.01 s", edited(0, std::nullopt, {cut(0, 9.99)}, {}), 10, {}, 0},
        {"what is left is 0.025 s", edited(0, std::nullopt, {cut(0, 9.975)}, {}), 10, {{9.975, 10, 0, 1}}, 0.025},
        // Speed edges closer than 0.01 s leave a sliver that is dropped, its source time skipped.
        {"a speed sliver is dropped",
         edited(0, std::nullopt, {}, {speed(2, 2.005, 3)}),
         10,
         {{0, 2, 0, 1}, {2.005, 10, 2, 1}},
         9.995},
        {"a sliver at the end is dropped",
         edited(0, std::nullopt, {}, {speed(9.995, 12, 0.5)}),
         10,
         {{0, 9.995, 0, 1}},
         9.995},
        {"slow rates stop at 0.25",
         edited(0, std::nullopt, {}, {speed(2, 4, 0.1)}),
         10,
         {{0, 2, 0, 1}, {2, 4, 2, 0.25}, {4, 10, 10, 1}},
         16},
        {"a rate that is not a number plays at 0.25",
         edited(0, std::nullopt, {}, {speed(2, 4, nan)}),
         10,
         {{0, 2, 0, 1}, {2, 4, 2, 0.25}, {4, 10, 10, 1}},
         16},
        {"overlapping speeds: the first in the list wins",
         edited(0, std::nullopt, {}, {speed(2, 6, 2), speed(4, 8, 4)}),
         10,
         {{0, 2, 0, 1}, {2, 4, 2, 2}, {4, 6, 3, 2}, {6, 8, 4, 4}, {8, 10, 4.5, 1}},
         6.5},
        {"trim end past the duration", edited(0, 50, {}, {}), 10, {{0, 10, 0, 1}}, 10},
        {"negative trim start", edited(-3, std::nullopt, {}, {}), 10, {{0, 10, 0, 1}}, 10},
        {"cuts in any order",
         edited(0, std::nullopt, {cut(6, 7), cut(1, 2)}, {}),
         10,
         {{0, 1, 0, 1}, {2, 6, 1, 1}, {7, 10, 5, 1}},
         8},
        {"a cut that only touches the kept range", edited(2, 8, {cut(8, 9)}, {}), 10, {{2, 8, 0, 1}}, 6},
        {"a duration that is not a number keeps nothing", ProjectSettings{}, nan, {}, 0},
    };
    // In the overlapping case, the segment 2–6 at rate 2 holds the middles of both 2–4 and 4–6,
    // while 4–8 at rate 4 holds only that of 6–8. This gives comp0 values of 2, 3, 4 and 4.5, and
    // 6.5 s in all.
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

// An input time and the time the mapping must return for it.
struct TimeMappingCase {
    double in;
    double out;
};

TEST(TimeMapTest, MapsOutputTimeToSourceTime) {
    const TimeMap map(edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}), 10);
    // Output 1.5 s lies in the piece 1–3, giving 1 + 1.5 = 2.5. Output 3.5 s lies in 5–7 at rate
    // 2, giving 5 + (3.5 − 3) × 2 = 6. Times before 0 or past 6 s clamp to the source ends, 1 and
    // 9.
    const std::vector<TimeMappingCase> cases{
        {-1, 1}, {0, 1}, {1.5, 2.5}, {2, 4}, {3.5, 6}, {5, 8}, {6, 9}, {7, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(map.source(c.in), c.out, 1e-9);
    }
}

TEST(TimeMapTest, MapsSourceTimeToOutputTime) {
    const TimeMap map(edited(1, 9, {cut(3, 4)}, {speed(5, 7, 2)}), 10);
    // Source times inside the cut 3–4 map to 2 s, where the next kept piece starts in the output.
    // Source 6 s, in the sped-up piece, gives 3 + (6 − 5) / 2 = 3.5. Times before the trim start
    // or after the trim end clamp to 0 and 6.
    const std::vector<TimeMappingCase> cases{
        {0.5, 0}, {1, 0}, {3, 2}, {3.5, 2}, {4, 2}, {6, 3.5}, {9, 6}, {9.5, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(map.composition(c.in), c.out, 1e-9);
    }
}

TEST(TimeMapTest, MappingsAreInverseInsideTheOutput) {
    // Two cuts and two speed segments, one fast and one slow. Stepping output time by an uneven
    // 0.0137 s lands at many points inside every piece.
    const TimeMap map(edited(0.5, 19, {cut(3, 4), cut(10, 12.5)}, {speed(5, 7, 2), speed(14, 16, 0.5)}), 20);
    for (double t = 0; t < map.compDuration(); t += 0.0137) {
        SCOPED_TRACE(t);
        EXPECT_NEAR(map.composition(map.source(t)), t, 1e-9);
    }
}

// Σ over kept source stretches of length / rate, computed apart from the map: the kept set by
// subtracting each cut from the trimmed range, the rate of every stretch between any two
// edges by the first speed segment that holds its middle. Kept stretches of 0.02 s or less
// are not played at all (a cut's remnant), nor are slivers of 0.01 s or less between two
// speed edges: both count for nothing.
double expectedOutput(const ProjectSettings& s, double d) {
    // The trimmed range: trim start is held at 0 or above, and trim end, or the duration when
    // there is none, is held at the duration or below.
    std::vector<std::pair<double, double>> kept{{std::max(s.trimStart, 0.0), std::min(s.trimEnd.value_or(d), d)}};
    for (const auto& c : s.cuts) {
        std::vector<std::pair<double, double>> next;
        for (auto [a, b] : kept) {
            // A cut that misses or only touches a stretch leaves it whole. Otherwise at most two
            // pieces survive, one on each side of the cut.
            if (c.end <= a || b <= c.start) {
                next.emplace_back(a, b);
                continue;
            }
            if (a < c.start) next.emplace_back(a, c.start);
            if (c.end < b) next.emplace_back(c.end, b);
        }
        kept = next;
    }
    double total = 0;
    for (auto [a, b] : kept) {
        if (b - a <= 0.02) continue;
        // Splits the stretch at every speed edge strictly inside it, so each sub-stretch has a
        // single rate.
        std::vector<double> edges{a, b};
        for (const auto& sp : s.speeds)
            for (double e : {sp.start, sp.end})
                if (a < e && e < b) edges.push_back(e);
        std::sort(edges.begin(), edges.end());
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            // Slivers of 0.01 s or less take no output time.
            if (edges[i + 1] - edges[i] <= 0.01) continue;
            // The middle decides the rate, so a segment that only touches a sub-stretch at one of
            // its ends does not claim it.
            const double m = (edges[i] + edges[i + 1]) / 2;
            double rate = 1;
            for (const auto& sp : s.speeds)
                if (sp.start <= m && m <= sp.end) {
                    // Rates below 0.25 play at 0.25, the same floor the map applies.
                    rate = std::max(sp.rate, 0.25);
                    break;
                }
            total += (edges[i + 1] - edges[i]) / rate;
        }
    }
    return total;
}

// Random reels with cuts and speed changes, many of them shorter than the map's sliver limit
// and overlapping: the output always lasts as long as the kept source time at its rates, less
// the dropped slivers, within a frame at 60 fps, and output time runs without gaps or overlaps.
TEST(TimeMapProperty, OutputLastsAsLongAsTheKeptTimeAtItsRates) {
    // A fixed seed makes every run draw the same rounds, so a failure repeats.
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> unit(0, 1);
    const double rates[] = {0.25, 0.5, 1.5, 2, 4, 8};
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        // Durations run from 1 to 31 s. Each trim is set in about 30% of rounds: the start within
        // the first fifth, the end within the last fifth.
        const double d = 1 + 30 * unit(random);
        ProjectSettings s;
        if (unit(random) < 0.3) s.trimStart = d * 0.2 * unit(random);
        if (unit(random) < 0.3) s.trimEnd = d * (0.8 + 0.2 * unit(random));
        const int cuts = static_cast<int>(4 * unit(random));
        for (int i = 0; i < cuts; ++i) {
            const double start = d * unit(random);
            // Half of the cuts are at most 0.005 s long, the rest up to 2 s. Cuts may overlap one
            // another or run past the end.
            s.cuts.push_back(cut(start, start + (unit(random) < 0.5 ? 0.005 : 2) * unit(random)));
        }
        // Dense and very short: most are below the 0.01 s sliver limit.
        const int speeds = static_cast<int>(300 * unit(random));
        for (int i = 0; i < speeds; ++i) {
            const double start = d * unit(random);
            // 70% of the speeds are under 0.012 s, around the 0.01 s sliver limit. With up to 300
            // segments on at most 31 s, edges fall close together.
            const double length = unit(random) < 0.7 ? 0.012 * unit(random) : 0.5 * unit(random);
            s.speeds.push_back(speed(start, start + length, rates[random() % 6]));
        }
        const TimeMap map(s, d);
        // The output length must match the separate sum within 1/60 s rather than exactly.
        EXPECT_NEAR(map.compDuration(), expectedOutput(s, d), 1.0 / 60);
        double running = 0;
        // Pieces must follow one another in output time with no gap or overlap. Each must span a
        // positive source length at a rate of at least 0.25.
        for (const auto& piece : map.pieces()) {
            EXPECT_NEAR(piece.comp0, running, 1e-9);
            EXPECT_GT(piece.src1, piece.src0);
            EXPECT_GE(piece.rate, 0.25);
            running += piece.compDuration();
        }
    }
}

TEST(TimeMapTest, EmptyMapPassesTimesThrough) {
    // A cut over the whole 10 s leaves no pieces. source() then returns its input unchanged, even
    // outside 0–10, and composition() returns 0 for every time.
    const TimeMap map(edited(0, std::nullopt, {cut(0, 10)}, {}), 10);
    for (double t : {-2.0, 0.0, 3.3, 12.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(map.source(t), t);
        EXPECT_EQ(map.composition(t), 0);
    }
}

TEST(TimeMapTest, CutWithATimeThatIsNotANumberIsLeftOut) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Cuts with a NaN start or end are left out, so only 6–7 is cut. This leaves 0–6 from output 0
    // and 7–10 from output 6.
    const TimeMap map(edited(0, std::nullopt, {cut(nan, 2), cut(4, nan), cut(6, 7)}, {}), 10);
    ASSERT_EQ(map.pieces().size(), 2u);
    EXPECT_EQ(map.pieces()[0], (Piece{0, 6, 0, 1}));
    EXPECT_EQ(map.pieces()[1], (Piece{7, 10, 6, 1}));
}

}  // namespace
}  // namespace lumivid
