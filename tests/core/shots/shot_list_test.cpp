/*
 * Tests Storyboard's shot list: how shots() tiles the kept part of a recording into numbered
 * shots, cutting at zoom, cut and speed edges and at splits, and how shot(), boundaries(),
 * isSplit() and indexStartingAt() read such a list. Each table case builds ProjectSettings with
 * the with() and trimmed() helpers, asks for the list and compares every shot field by field.
 * Damaged-value cases feed NaN, infinite and huge numbers. They check only that the list stays a
 * gapless, finite, numbered tiling of the kept range, or is empty. The lookup tests build a list
 * with shotsOf first and then query it.
 */
#include "core/shots/storyboard.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shot_fixtures.h"

namespace lumivid {
namespace {

using namespace test;
using Kind = Shot::Kind;

// What a case expects of one shot; the number is its position.
struct Expected {
    // Expected start in recording time, not output time: trims at 1 and 9 s give a first shot that
    // starts at 1. Compared within kTimeEps.
    double start;
    double end;
    Kind kind;
    // The defaults describe a shot under no zoom, so a case lists a zoom id and scale only for
    // pieces inside a zoom.
    std::optional<Uuid> zoomID = std::nullopt;
    double scale = 1.0;
    // Set only on cut shots. A cut inside a zoom also keeps the zoom's id and scale, as the cut
    // case shows.
    std::optional<Uuid> cutID = std::nullopt;
    // A piece under a speed segment carries its id and the rate it plays at. The cases expect that
    // rate to be raised to 0.25 when it is below 0.25 or not a number.
    std::optional<Uuid> speedID = std::nullopt;
    double rate = 1.0;
};

// One table row: a label for SCOPED_TRACE, the settings and recording duration handed to
// Storyboard::shots, and the full expected list. An empty list means shots() must return none.
struct ListCase {
    const char* what;
    ProjectSettings settings;
    double duration;
    std::vector<Expected> shots;
};

// Builds settings that differ from the defaults only in the given segment lists and split times.
// The arguments are taken by value and moved in.
ProjectSettings with(std::vector<ZoomSegment> zooms, std::vector<CutSegment> cuts = {},
                     std::vector<SpeedSegment> speeds = {}, std::vector<double> splits = {}) {
    ProjectSettings s;
    s.zooms = std::move(zooms);
    s.cuts = std::move(cuts);
    s.speeds = std::move(speeds);
    s.splits = std::move(splits);
    return s;
}

// Takes the settings by value and returns them with the trims set. A trimEnd of nullopt means no
// end trim, which the cases expect to keep the whole duration.
ProjectSettings trimmed(ProjectSettings s, double trimStart, std::optional<double> trimEnd) {
    s.trimStart = trimStart;
    s.trimEnd = trimEnd;
    return s;
}

TEST(ShotList, CutAtSegmentEdgesAndSplits) {
    // Worked example, the speed case: a zoom from 2 to 5 s and a speed from 4 to 8 s give edges at
    // 0, 2, 4, 5, 8 and 10, so five shots. The 4–5 piece carries both the zoom and the speed, and
    // the 5–8 piece only the speed. The cases also expect an edge 0.03 s from a split, or up to
    // 0.05 s from a trim, to merge into it. A kept range of 0.01 s gives no shot, while one of
    // 0.05 s gives a single shot.
    const ListCase cases[] = {
        {"no segments: one wide shot", {}, 10, {{0, 10, Kind::wide}}},
        {"a zoom from 2 to 5 s",
         with({zoom(2, 5, 2, Z1)}),
         10,
         {{0, 2, Kind::wide}, {2, 5, Kind::zoom, Z1, 2.0}, {5, 10, Kind::wide}}},
        {"a split at 7 s keeps two wide shots apart",
         with({zoom(2, 5, 2, Z1)}, {}, {}, {7}),
         10,
         {{0, 2, Kind::wide}, {2, 5, Kind::zoom, Z1, 2.0}, {5, 7, Kind::wide}, {7, 10, Kind::wide}}},
        {"a speed of rate 2 from 4 to 8 s",
         with({zoom(2, 5, 2, Z1)}, {}, {speed(4, 8, 2, S1)}),
         10,
         {{0, 2, Kind::wide},
          {2, 4, Kind::zoom, Z1, 2.0},
          {4, 5, Kind::zoom, Z1, 2.0, std::nullopt, S1, 2.0},
          {5, 8, Kind::wide, std::nullopt, 1.0, std::nullopt, S1, 2.0},
          {8, 10, Kind::wide}}},
        {"a cut inside a zoom carries the zoom",
         with({zoom(2, 5, 2, Z1)}, {cutSegment(3, 4, C1)}),
         10,
         {{0, 2, Kind::wide},
          {2, 3, Kind::zoom, Z1, 2.0},
          {3, 4, Kind::cut, Z1, 2.0, C1},
          {4, 5, Kind::zoom, Z1, 2.0},
          {5, 10, Kind::wide}}},
        {"two zooms over one piece: the larger scale wins",
         with({zoom(2, 8, 1.5, Z1), zoom(4, 6, 3, Z2)}),
         10,
         {{0, 2, Kind::wide},
          {2, 4, Kind::zoom, Z1, 1.5},
          {4, 6, Kind::zoom, Z2, 3.0},
          {6, 8, Kind::zoom, Z1, 1.5},
          {8, 10, Kind::wide}}},
        {"a weaker zoom inside a stronger one makes no edge",
         with({zoom(2, 8, 2, Z1), zoom(4, 6, 1.5, Z2)}),
         10,
         {{0, 2, Kind::wide}, {2, 8, Kind::zoom, Z1, 2.0}, {8, 10, Kind::wide}}},
        {"equal scales: the first in list order",
         with({zoom(0, 10, 2, Z1), zoom(0, 10, 2, Z2)}),
         10,
         {{0, 10, Kind::zoom, Z1, 2.0}}},
        {"a zoom at 2.03 s and a split at 2.0 s make one boundary at 2.0 s",
         with({zoom(2.03, 5, 2, Z1)}, {}, {}, {2.0}),
         10,
         {{0, 2, Kind::wide}, {2, 5, Kind::zoom, Z1, 2.0}, {5, 10, Kind::wide}}},
        {"a speed of rate 0.1 plays at 0.25",
         with({}, {}, {speed(0, 10, 0.1, S1)}),
         10,
         {{0, 10, Kind::wide, std::nullopt, 1.0, std::nullopt, S1, 0.25}}},
        {"a speed whose rate is not a number plays at 0.25",
         with({}, {}, {speed(0, 10, kNaN, S1)}),
         10,
         {{0, 10, Kind::wide, std::nullopt, 1.0, std::nullopt, S1, 0.25}}},
        {"trims at 1 and 9 s; edges near them make no boundary",
         trimmed(with({zoom(0, 1.05), zoom(8.95, 12), zoom(1.02, 8.98, 1.5, Z1)}, {cutSegment(4, 6, C1)}), 1, 9),
         10,
         {{1, 4, Kind::zoom, Z1, 1.5}, {4, 6, Kind::cut, Z1, 1.5, C1}, {6, 9, Kind::zoom, Z1, 1.5}}},
        {"a segment running past the trims still gives its kind",
         trimmed(with({zoom(-5, 20, 2, Z1)}), 1, 9),
         10,
         {{1, 9, Kind::zoom, Z1, 2.0}}},
        {"trim end before trim start", trimmed({}, 6, 4), 10, {}},
        {"trim start at the duration", trimmed({}, 10, std::nullopt), 10, {}},
        {"trim start past the duration", trimmed({}, 12, std::nullopt), 10, {}},
        {"zero duration", {}, 0, {}},
        {"a kept range of 0.01 s", trimmed({}, 0, 0.01), 10, {}},
        {"a kept range of 0.05 s: one shot, no edge inside",
         trimmed(with({zoom(0.02, 0.03, 2, Z1)}), 0, 0.05),
         10,
         {{0, 0.05, Kind::zoom, Z1, 2.0}}},
        {"trim end past the duration keeps the duration", trimmed({}, 0, 12), 10, {{0, 10, Kind::wide}}},
        {"negative trim start counts as 0", trimmed({}, -3, std::nullopt), 10, {{0, 10, Kind::wide}}},
    };
    // The size check is an ASSERT so that a length mismatch stops the case before c.shots[i] is
    // indexed past its end.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Shot> shots = Storyboard::shots(c.settings, c.duration);
        ASSERT_EQ(shots.size(), c.shots.size());
        for (std::size_t i = 0; i < shots.size(); ++i) {
            const Shot& got = shots[i];
            const Expected& want = c.shots[i];
            // Counts from 1 to match Shot::number, which the next check expects to run 1, 2, 3… in
            // list order.
            SCOPED_TRACE("shot " + std::to_string(i + 1));
            EXPECT_EQ(got.number, static_cast<int>(i) + 1);
            // Times are compared within kTimeEps, while scale and rate below must match to within
            // a few ulps.
            EXPECT_NEAR(got.start, want.start, kTimeEps);
            EXPECT_NEAR(got.end, want.end, kTimeEps);
            EXPECT_EQ(got.kind, want.kind);
            EXPECT_EQ(got.zoomID, want.zoomID);
            EXPECT_DOUBLE_EQ(got.scale, want.scale);
            EXPECT_EQ(got.cutID, want.cutID);
            EXPECT_EQ(got.speedID, want.speedID);
            EXPECT_DOUBLE_EQ(got.rate, want.rate);
        }
    }
}

TEST(ShotList, CaptionsAndOutputLengthsOfTheListedShots) {
    // Runs Shot's helpers on shots as the list makes them. A reel with no segments is one wide
    // shot captioned with its whole length. Index 1 of the zoomed reel is the 2–5 s zoom, and
    // zoom(2, 5) with no scale is captioned 2.0×.
    const auto plain = shotsOf({});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].caption(), "Wide · 10s");

    const auto zoomed = shotsOf(with({zoom(2, 5)}));
    ASSERT_EQ(zoomed.size(), 3u);
    EXPECT_EQ(zoomed[1].caption(), "2.0× · 3.0s");

    const auto sped = shotsOf(with({zoom(2, 5)}, {}, {speed(4, 8, 2)}));
    ASSERT_EQ(sped.size(), 5u);
    // Index 2 is the 4–5 s piece at rate 2, so it fills 1 / 2 = 0.5 s of output.
    EXPECT_DOUBLE_EQ(sped[2].outputDuration(), 0.5);

    const auto cut = shotsOf(with({zoom(2, 5)}, {cutSegment(3, 4)}));
    ASSERT_EQ(cut.size(), 5u);
    EXPECT_EQ(cut[2].caption(), "Cut · 1.0s");
    // A cut piece keeps its source length in the caption but adds nothing to the output.
    EXPECT_EQ(cut[2].outputDuration(), 0.0);
}

// Values from a damaged or hand-edited file: the list is still a tiling of a finite kept range
// (or empty), and building it terminates.
TEST(ShotList, DamagedValuesGiveASaneList) {
    // NaN and infinite trims are expected to fall back to the full 0–10 s range.
    ProjectSettings nanTrims = trimmed({}, kNaN, kNaN);
    ProjectSettings infTrims = trimmed({}, -kInf, kInf);
    // Every kind of bad segment at once: NaN or infinite edges, backwards ranges, NaN, infinite or
    // zero scales and rates. The splits are NaN, infinite, a duplicate and one far past the
    // duration.
    ProjectSettings junk =
        with({zoom(kNaN, 5), zoom(3, kNaN, kNaN), zoom(8, 2), zoom(-kInf, kInf, kInf)},
             {cutSegment(kNaN, kNaN), cutSegment(7, 6)}, {speed(kInf, -kInf, kNaN), speed(1e300, 1e301, 0)},
             {kNaN, kInf, -kInf, 4.0, 4.0, 1e300});
    struct Case {
        const char* what;
        ProjectSettings settings;
        double duration;
        double lo, hi;  // the expected kept range; lo == hi for an empty list
    } cases[] = {
        {"trims not numbers", nanTrims, 10, 0, 10},
        {"infinite trims", infTrims, 10, 0, 10},
        {"junk segments and splits", junk, 10, 0, 10},
        {"duration not a number", {}, kNaN, 0, 0},
        {"infinite duration", {}, kInf, 0, 0},
        {"negative duration", {}, -5, 0, 0},
        {"huge duration", junk, 1e300, 0, 1e300},
        {"largest duration", junk, 1.7976931348623157e308, 0, 1.7976931348623157e308},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto shots = Storyboard::shots(c.settings, c.duration);
        // An empty expected range requires an empty list, and nothing else is checked.
        if (c.lo == c.hi) {
            EXPECT_TRUE(shots.empty());
            continue;
        }
        ASSERT_FALSE(shots.empty());
        // Exact equality, not a tolerance: the kept range's ends must come through unchanged, even
        // at the largest finite double.
        EXPECT_EQ(shots.front().start, c.lo);
        EXPECT_EQ(shots.back().end, c.hi);
        for (std::size_t i = 0; i < shots.size(); ++i) {
            EXPECT_EQ(shots[i].number, static_cast<int>(i) + 1);
            // Each shot must be finite and non-empty and start exactly where the previous one
            // ended, so the list has no gaps or overlaps.
            EXPECT_TRUE(std::isfinite(shots[i].start) && std::isfinite(shots[i].end));
            EXPECT_LT(shots[i].start, shots[i].end);
            if (i > 0) {
                EXPECT_EQ(shots[i].start, shots[i - 1].end);
            }
        }
    }
}

TEST(ShotAt, FindsTheShotHoldingATime) {
    // Splits at 2 and 5 s on the reel shotsOf builds give shots 0–2, 2–5 and 5–10 s, as the
    // boundaries test below shows.
    const auto shots = shotsOf(with({}, {}, {}, {2, 5}));
    ASSERT_EQ(shots.size(), 3u);
    struct Case {
        double t;
        int number;  // 0: none
    } cases[] = {
        {0.0, 1},     {1.999, 1},  {2.0, 2},    {4.9999995, 3}, {9.9, 3},  {10.0, 3},
        {10.0005, 3}, {9.9995, 3}, {10.002, 0}, {-0.5, 0},      {kNaN, 0},
    };
    // The cases expect a half-open lookup with slack. 1.999 s falls in shot 1 and 2.0 s in shot 2,
    // while 4.9999995 s, half a microsecond before 5, already counts as shot 3. The reel's end at
    // 10.0 s, and 10.0005 s, still find the last shot. 10.002 s, any time before 0 and NaN find
    // none.
    for (const auto& c : cases) {
        const auto found = Storyboard::shot(c.t, shots);
        // A miss is mapped to number 0, so one comparison covers both outcomes.
        EXPECT_EQ(found ? found->number : 0, c.number) << c.t;
    }
    EXPECT_FALSE(Storyboard::shot(1.0, {}).has_value());
}

TEST(Boundaries, FirstStartThenEveryEnd) {
    const auto shots = shotsOf(with({}, {}, {}, {2, 5}));
    // The first shot's start, then each shot's end: three shots give four boundaries.
    EXPECT_EQ(Storyboard::boundaries(shots), (std::vector<double>{0, 2, 5, 10}));
    EXPECT_TRUE(Storyboard::boundaries({}).empty());
}

TEST(IsSplit, WithinTheTolerance) {
    ProjectSettings settings;
    // A NaN split sits beside real ones. It must match nothing and must not stop the 3.0 and 7.0 s
    // splits from matching.
    settings.splits = {kNaN, 3.0, 7.0};
    struct Case {
        double t;
        bool split;
    } cases[] = {
        {3.0, true}, {3.049, true}, {2.951, true}, {3.06, false}, {7.0, true}, {5.0, false}, {kNaN, false},
    };
    // The cases expect a match within about 0.05 s either side: 3.049 and 2.951 count as the split
    // at 3.0, but 3.06 does not.
    for (const auto& c : cases) EXPECT_EQ(Storyboard::isSplit(settings, c.t), c.split) << c.t;
    EXPECT_FALSE(Storyboard::isSplit(ProjectSettings{}, 3.0));
}

// An edit finds the shot it was handed again in a list worked out afresh by its start: within
// the tolerance, the nearer of two, never one that starts elsewhere.
TEST(IndexStartingAt, FindsTheShotThatStartsThere) {
    // A split at 1.2344 s, a zoom from 2.0006 to 5 s and a split at 7 s give shots starting at 0,
    // 1.2344, 2.0006, 5 and 7, indices 0 to 4.
    const auto shots = shotsOf(with({zoom(2.0006, 5)}, {}, {}, {1.2344, 7}));
    ASSERT_EQ(shots.size(), 5u);
    struct Case {
        const char* what;
        double start;
        std::optional<std::size_t> index;
    } cases[] = {
        {"the first shot's start", 0.0, 0},
        {"a start as listed", 2.0006, 2},
        {"the same whole millisecond", 1.2341, 1},
        {"inside the tolerance, after", 7.049, 4},
        {"inside the tolerance, before", 4.951, 3},
        {"just past the tolerance", 7.06, std::nullopt},
        {"the middle of a shot", 3.5, std::nullopt},
        {"the reel's end", 10.0, std::nullopt},
        {"before the reel", -0.2, std::nullopt},
        {"not a number", kNaN, std::nullopt},
    };
    // Only a start within the tolerance matches. 3.5 lies inside a shot but starts none, and 10.0,
    // the reel's end, is no shot's start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Storyboard::indexStartingAt(c.start, shots), c.index);
    }
    EXPECT_FALSE(Storyboard::indexStartingAt(0.0, {}).has_value());
}

// Of two starts closer together than the tolerance (a hand-made list; the shot list keeps them
// further apart), the nearer one is the shot.
TEST(IndexStartingAt, TheNearerOfTwoCloseStarts) {
    // A hand-made list whose starts are only 0.03 s apart. Each shot ends where the next one
    // starts, and the last ends at 2.0.
    std::vector<Shot> shots(3);
    const double starts[] = {1.0, 1.03, 1.06};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        shots[i].number = int(i) + 1;
        shots[i].start = starts[i];
        shots[i].end = i + 1 < shots.size() ? starts[i + 1] : 2.0;
    }
    struct Case {
        double start;
        std::size_t index;
    } cases[] = {{1.0, 0}, {1.014, 0}, {1.016, 1}, {1.04, 1}, {1.05, 2}, {1.1, 2}};
    // The nearer start wins. 1.014 is 0.014 from 1.0 and 0.016 from 1.03, so index 0, and 1.016
    // flips to index 1. 1.05 is 0.01 from 1.06, so index 2, and 1.1 is still within the tolerance
    // of 1.06.
    for (const auto& c : cases) EXPECT_EQ(Storyboard::indexStartingAt(c.start, shots), c.index) << c.start;
}

}  // namespace
}  // namespace lumivid
