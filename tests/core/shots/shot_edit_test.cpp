/*
 * Example-based tests of each storyboard edit on a 10 s reel: setZoom, setSpeed, cut and restore,
 * split, joinWithNext and moveBoundary. Most tests are tables of cases. Each case builds
 * ProjectSettings with the fixture helpers, applies one edit to the shot that starts at a given
 * time, and compares the resulting segment spans, scales, rates, identifiers, shot kinds and
 * splits with the expected ones. Refused edits are checked by comparing the whole settings with
 * the copy taken before the call, and identifiers are checked to show which edits keep a segment
 * and which replace it.
 */
#include "core/shots/storyboard_edits.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shots/storyboard.h"
#include "shot_fixtures.h"

namespace lumivid {
namespace {

using namespace test;
using Kind = Shot::Kind;

constexpr double kReel = 10.0;  // every reel here is 10 s long

// Settings that differ from the defaults only in their splits, which turns one wide reel into
// several wide shots.
ProjectSettings withSplits(std::vector<double> splits) {
    ProjectSettings s;
    s.splits = std::move(splits);
    return s;
}

// The kinds of the shots on the 10 s reel, in order, so a case can state its whole shot layout in
// one short list.
std::vector<Kind> kindsOf(const ProjectSettings& settings) {
    std::vector<Kind> kinds;
    for (const Shot& s : shotsOf(settings, kReel)) kinds.push_back(s.kind);
    return kinds;
}

// ---- zoom -------------------------------------------------------------------------------------

TEST(SetZoom, AddsReplacesAndRemovesZooms) {
    // One setZoom case: the starting settings, the start of the shot to zoom and the scale to
    // apply. The expected fields give the zoom spans with their scales in list order and the
    // resulting shot kinds.
    struct Case {
        const char* what;
        ProjectSettings settings;
        double shotStart;
        double scale;
        std::vector<Span> zooms;
        std::vector<double> scales;
        std::vector<Kind> kinds;
    } cases[] = {
        {"scale 2 on the middle of three wide shots adds a zoom over it",
         withSplits({2, 5}),
         2,
         2.0,
         {{2, 5}},
         {2.0},
         {Kind::wide, Kind::zoom, Kind::wide}},
        {"scale 1.0 on a zoom shot removes its zoom; the shots join",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(2, 5, 2, Z1)};
             return s;
         }(),
         2,
         1.0,
         {},
         {},
         {Kind::wide}},
        {"scale 1.01 counts as no zoom",
         [] {
             ProjectSettings s = withSplits({2, 5});
             s.zooms = {zoom(2, 5)};
             return s;
         }(),
         2,
         1.01,
         {},
         {},
         {Kind::wide, Kind::wide, Kind::wide}},
        {"scale not a number counts as no zoom",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(2, 5)};
             return s;
         }(),
         2,
         kNaN,
         {},
         {},
         {Kind::wide}},
        {"a zoom cut short by a cut: the shot gets its own zoom, the rest keeps the old one",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(0, 5, 2, Z1)};
             s.cuts = {cutSegment(3, 4)};
             return s;
         }(),
         0,
         2.5,
         {{0, 3}, {3, 5}},
         {2.5, 2.0},
         {Kind::zoom, Kind::cut, Kind::zoom, Kind::wide}},
        {"a cut shot can be zoomed too",
         [] {
             ProjectSettings s;
             s.cuts = {cutSegment(3, 4)};
             return s;
         }(),
         3,
         3.0,
         {{3, 4}},
         {3.0},
         {Kind::wide, Kind::cut, Kind::wide}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings = c.settings;
        // In the cut-short case the shots are zoom 0–3, cut 3–4, zoom 4–5 and wide 5–10. Zooming
        // the first shot to 2.5 gives it its own span 0–3, and the old zoom shrinks to 3–5 at
        // scale 2.
        Storyboard::setZoom(settings, shotStarting(settings, c.shotStart), c.scale);
        EXPECT_EQ(spansOf(settings.zooms), c.zooms);
        ASSERT_EQ(settings.zooms.size(), c.scales.size());
        for (std::size_t i = 0; i < c.scales.size(); ++i) EXPECT_EQ(settings.zooms[i].scale, c.scales[i]);
        EXPECT_EQ(kindsOf(settings), c.kinds);
        // Zoom changes never add or remove splits.
        EXPECT_EQ(settings.splits, c.settings.splits);
    }
}

// A zoom that exactly covers the shot is edited in place, keeping its id and span and changing
// only its scale.
TEST(SetZoom, ChangesTheShotsOwnZoomInPlace) {
    ProjectSettings settings;
    settings.zooms = {zoom(2, 5, 2, Z1)};
    Storyboard::setZoom(settings, shotStarting(settings, 2), 2.5);
    ASSERT_EQ(settings.zooms.size(), 1u);
    EXPECT_EQ(settings.zooms[0], zoom(2, 5, 2.5, Z1));
}

// When the shot covers only part of a zoom, the shot gets a zoom with a new id, and the rest of
// the old zoom keeps the original id.
TEST(SetZoom, KeepsTheOldIdentityOnTheRemainder) {
    ProjectSettings settings;
    settings.zooms = {zoom(0, 5, 2, Z1)};
    settings.cuts = {cutSegment(3, 4)};
    Storyboard::setZoom(settings, shotStarting(settings, 0), 2.5);
    ASSERT_EQ(settings.zooms.size(), 2u);
    EXPECT_NE(settings.zooms[0].id, Z1);
    EXPECT_EQ(settings.zooms[1], zoom(3, 5, 2, Z1));
}

// ---- speed ------------------------------------------------------------------------------------

// A zoom given to a shot beside one of another speed joins their zooms, never the shots: the
// speed edge stays between them, each keeps its rate, and only the shot zoomed changes kind.
TEST(SetZoom, NeverJoinsShotsOfDifferentSpeeds) {
    // The shot layout and the per-shot rates are compared, so any join across a speed edge would
    // show up as a lost span or a changed rate.
    struct Case {
        const char* what;
        ProjectSettings settings;
        double shotStart;  // the shot zoomed, at scale 2
        std::vector<Span> shots;
        std::vector<double> rates;
        std::vector<Kind> kinds;
    } cases[] = {
        {"a wide shot after a wide one at 2×",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(0, 2)};
             s.speeds = {speed(2, 5)};
             return s;
         }(),
         5,
         {{0, 2}, {2, 5}, {5, 10}},
         {1, 2, 1},
         {Kind::zoom, Kind::wide, Kind::zoom}},
        {"a wide shot at 2× after a zoom at the same scale",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(0, 2)};
             s.speeds = {speed(2, 5)};
             return s;
         }(),
         2,
         {{0, 2}, {2, 5}, {5, 10}},
         {1, 2, 1},
         {Kind::zoom, Kind::zoom, Kind::wide}},
        {"a wide shot after a zoom at 2× of the same scale",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(2, 5)};
             s.speeds = {speed(2, 5, 4)};
             return s;
         }(),
         5,
         {{0, 2}, {2, 5}, {5, 10}},
         {1, 4, 1},
         {Kind::wide, Kind::zoom, Kind::zoom}},
        {"a wide shot between two zooms at 2×",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(0, 2), zoom(5, 10)};
             s.speeds = {speed(0, 2), speed(5, 10)};
             return s;
         }(),
         2,
         {{0, 2}, {2, 5}, {5, 10}},
         {2, 1, 2},
         {Kind::zoom, Kind::zoom, Kind::zoom}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings = c.settings;
        // Every case zooms its shot at scale 2.0.
        Storyboard::setZoom(settings, shotStarting(settings, c.shotStart), 2.0);
        const std::vector<Shot> shots = shotsOf(settings);
        EXPECT_EQ(spansOf(shots), c.shots);
        ASSERT_EQ(shots.size(), c.rates.size());
        for (std::size_t i = 0; i < shots.size(); ++i) EXPECT_DOUBLE_EQ(shots[i].rate, c.rates[i]) << i;
        EXPECT_EQ(kindsOf(settings), c.kinds);
    }
}

// Setting a rate within rounding of 1 removes the speed. Setting the same rate again creates a new
// speed with a new id rather than keeping the old one. Changing the next shot's rate leaves the
// 2–5 speed exactly as it was.
TEST(SetSpeed, ReplacesRatherThanChanges) {
    ProjectSettings base;
    base.speeds = {speed(2, 5, 2, S1)};
    base.splits = {2, 5};

    ProjectSettings normal = base;
    Storyboard::setSpeed(normal, shotStarting(normal, 2), 1.0005);
    EXPECT_TRUE(normal.speeds.empty());

    ProjectSettings again = base;
    Storyboard::setSpeed(again, shotStarting(again, 2), 2);
    ASSERT_EQ(again.speeds.size(), 1u);
    EXPECT_EQ(spansOf(again.speeds), (std::vector<Span>{{2, 5}}));
    EXPECT_EQ(again.speeds[0].rate, 2);
    EXPECT_NE(again.speeds[0].id, S1);

    ProjectSettings faster = base;
    Storyboard::setSpeed(faster, shotStarting(faster, 5), 3);
    EXPECT_EQ(spansOf(faster.speeds), (std::vector<Span>{{2, 5}, {5, 10}}));
    EXPECT_EQ(faster.speeds[0], speed(2, 5, 2, S1));
}

// Worked example: the speed 0–2 at rate 2 and a new speed over shot 2–10 at rate 2.0004 count as
// the same rate and touch at 2. They merge into one speed 0–10 at rate 2 that keeps the first
// speed's id.
TEST(SetSpeed, JoinsATouchingNeighbourOfTheSameRate) {
    ProjectSettings settings;
    settings.speeds = {speed(0, 2, 2, S1)};
    Storyboard::setSpeed(settings, shotStarting(settings, 2), 2.0004);
    ASSERT_EQ(settings.speeds.size(), 1u);
    EXPECT_EQ(settings.speeds[0], speed(0, 10, 2, S1));
}

// ---- cut and restore --------------------------------------------------------------------------

TEST(CutAndRestore, MergeWithNeighboursAndBringBackWhatWasUnder) {
    // Zoom and speed cover 2–5, and a cut covers 3–4 inside them, so the shots are 0–2, 2–3, 3–4,
    // 4–5 and 5–10.
    ProjectSettings settings;
    settings.zooms = {zoom(2, 5, 2, Z1)};
    settings.speeds = {speed(2, 5, 2, S1)};
    settings.cuts = {cutSegment(3, 4, C1)};
    const ProjectSettings before = settings;

    // Cutting shot 4–5 extends the touching cut to 3–5 under its old id. Zoom and speed stay as
    // they were underneath it.
    Storyboard::cut(settings, shotStarting(settings, 4));
    ASSERT_EQ(settings.cuts.size(), 1u);
    EXPECT_EQ(settings.cuts[0], cutSegment(3, 5, C1));
    const auto shots = shotsOf(settings, kReel);
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[2].kind, Kind::cut);
    EXPECT_EQ((Span{shots[2].start, shots[2].end}), (Span{3, 5}));
    EXPECT_EQ(settings.zooms, before.zooms);
    EXPECT_EQ(settings.speeds, before.speeds);

    // Uses the shot list taken before restore. Removing the cut lets 2–3 and 3–5 rejoin into a
    // single 2–5 zoom shot that carries the original zoom and speed ids.
    Storyboard::restore(settings, shots[2]);
    EXPECT_TRUE(settings.cuts.empty());
    const auto restored = shotsOf(settings, kReel);
    ASSERT_EQ(restored.size(), 3u);
    EXPECT_EQ(restored[1].kind, Kind::zoom);
    EXPECT_EQ(restored[1].zoomID, Z1);
    EXPECT_EQ(restored[1].speedID, S1);
    EXPECT_EQ((Span{restored[1].start, restored[1].end}), (Span{2, 5}));
}

// The split at 5 is an edge the cut may not merge across, so the new cut 5–10 stays separate from
// 2–5.
TEST(CutAndRestore, ASplitKeepsNeighbouringCutsApart) {
    ProjectSettings settings = withSplits({5});
    settings.cuts = {cutSegment(2, 5, C1)};
    Storyboard::cut(settings, shotStarting(settings, 5));
    EXPECT_EQ(spansOf(settings.cuts), (std::vector<Span>{{2, 5}, {5, 10}}));
}

// A shot whose start is NaN makes each of the four edits a no-op, even though its end is finite.
TEST(CutAndRestore, AHandMadeShotWithoutFiniteEdgesChangesNothing) {
    ProjectSettings settings;
    settings.zooms = {zoom(2, 5)};
    settings.cuts = {cutSegment(6, 7)};
    Shot bad;
    bad.start = kNaN;
    bad.end = 4;
    for (const auto& edit : std::vector<std::function<void(ProjectSettings&)>>{
             [&](ProjectSettings& s) { Storyboard::cut(s, bad); },
             [&](ProjectSettings& s) { Storyboard::restore(s, bad); },
             [&](ProjectSettings& s) { Storyboard::setZoom(s, bad, 3); },
             [&](ProjectSettings& s) { Storyboard::setSpeed(s, bad, 3); }}) {
        ProjectSettings edited = settings;
        edit(edited);
        EXPECT_EQ(edited, settings);
    }
}

// ---- split ------------------------------------------------------------------------------------

TEST(Split, RefusesShotsShorterThanMinShot) {
    // The cases show minShot is 0.3 s: a split 0.2 s from an edge is refused and one exactly 0.3 s
    // away is accepted. A trimStart of 10 on a 10 s reel leaves no shots, so there is nothing to
    // split.
    struct Case {
        const char* what;
        ProjectSettings settings;
        double at;
        bool made;
        std::vector<Span> shots;  // after the edit
    } cases[] = {
        {"inside the single wide shot", {}, 3.0, true, {{0, 3}, {3, 10}}},
        {"0.2 s from the start", {}, 0.2, false, {{0, 10}}},
        {"0.2 s from the end", {}, 9.8, false, {{0, 10}}},
        {"exactly minShot from the start", {}, 0.3, true, {{0, 0.3}, {0.3, 10}}},
        {"exactly minShot from the end", {}, 9.7, true, {{0, 9.7}, {9.7, 10}}},
        {"exactly minShot after an inner edge", withSplits({2}), 2.3, true, {{0, 2}, {2, 2.3}, {2.3, 10}}},
        {"exactly minShot before an inner edge", withSplits({2}), 1.7, true, {{0, 1.7}, {1.7, 2}, {2, 10}}},
        {"at the very end", {}, 10.0, false, {{0, 10}}},
        {"past the end", {}, 10.5, false, {{0, 10}}},
        {"before the start", {}, -1, false, {{0, 10}}},
        {"not a number", {}, kNaN, false, {{0, 10}}},
        {"in an empty reel",
         [] {
             ProjectSettings s;
             s.trimStart = 10;
             return s;
         }(),
         5,
         false,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings = c.settings;
        // Refused splits must leave the settings equal to the case's original, and accepted ones
        // must register `at` as a split.
        EXPECT_EQ(Storyboard::split(settings, c.at, kReel), c.made);
        if (!c.made) {
            EXPECT_EQ(settings, c.settings);
        }
        if (c.made) {
            EXPECT_TRUE(Storyboard::isSplit(settings, c.at));
        }
        EXPECT_EQ(spansOf(shotsOf(settings, kReel)), c.shots);
    }
}

// Splitting at 4.5 cuts each segment that runs across it. The first part keeps the old id, and the
// second gets a new id with the same scale or rate. The split list stays sorted as 4.5, 8.
TEST(Split, CutsEverySegmentAcrossTheTime) {
    ProjectSettings settings = withSplits({8});
    settings.zooms = {zoom(2, 5, 2.5, Z1)};
    settings.speeds = {speed(0, 6, 0.5, S1)};
    settings.cuts = {cutSegment(3.4, 3.6, C1)};  // does not run across 4.5: stays whole
    ASSERT_TRUE(Storyboard::split(settings, 4.5, kReel));
    EXPECT_EQ(settings.splits, (std::vector<double>{4.5, 8}));
    ASSERT_EQ(settings.zooms.size(), 2u);
    EXPECT_EQ(settings.zooms[0], zoom(2, 4.5, 2.5, Z1));
    EXPECT_EQ(spansOf(settings.zooms), (std::vector<Span>{{2, 4.5}, {4.5, 5}}));
    EXPECT_NE(settings.zooms[1].id, Z1);
    EXPECT_EQ(settings.zooms[1].scale, 2.5);
    ASSERT_EQ(settings.speeds.size(), 2u);
    EXPECT_EQ(settings.speeds[0], speed(0, 4.5, 0.5, S1));
    EXPECT_EQ(settings.speeds[1].rate, 0.5);
    EXPECT_EQ(settings.cuts, (std::vector<CutSegment>{cutSegment(3.4, 3.6, C1)}));
}

TEST(Split, InsideAZoomMakesTwoZoomShots) {
    ProjectSettings settings;
    settings.zooms = {zoom(2, 5, 2, Z1)};
    // Zoom 2–5 split at 3.5 gives zoom 2–3.5 under its old id and 3.5–5 under a new one, so there
    // are two zoom shots between the wide ones.
    ASSERT_TRUE(Storyboard::split(settings, 3.5, kReel));
    ASSERT_EQ(settings.zooms.size(), 2u);
    EXPECT_EQ(settings.zooms[0], zoom(2, 3.5, 2, Z1));
    EXPECT_NE(settings.zooms[1].id, Z1);
    EXPECT_EQ(kindsOf(settings), (std::vector<Kind>{Kind::wide, Kind::zoom, Kind::zoom, Kind::wide}));
}

// After adding 5, the finite splits come out as 2, 5, 7 and the NaN ends up last.
TEST(Split, SortsSplitsWithANonNumberLast) {
    ProjectSettings settings = withSplits({kNaN, 7, 2});
    ASSERT_TRUE(Storyboard::split(settings, 5, kReel));
    ASSERT_EQ(settings.splits.size(), 4u);
    EXPECT_EQ((std::vector<double>(settings.splits.begin(), settings.splits.begin() + 3)),
              (std::vector<double>{2, 5, 7}));
    EXPECT_TRUE(std::isnan(settings.splits[3]));
}

// ---- join -------------------------------------------------------------------------------------

TEST(JoinWithNext, TheFirstShotsLookCoversBoth) {
    // Each case joins the shot starting at firstStart with the next one, and the joined span takes
    // on the first shot's look. A zoom 2–5 joined with wide 5–10 becomes zoom 2–10, while a wide
    // shot joined with that zoom drops the zoom. A cut 2–4 joined with speed 4–6 becomes cut 2–6
    // and the speed goes. In the last case the split at 3.04, at the seam after the speed's end at
    // 3, is the one removed, so 1 and 6 stay.
    struct Case {
        const char* what;
        ProjectSettings settings;
        double firstStart;
        std::vector<Span> zooms, cuts, speeds;
        std::vector<double> splits;
        std::vector<Span> shots;
    } cases[] = {
        {"two wide shots made by a split", withSplits({3}), 0, {}, {}, {}, {}, {{0, 10}}},
        {"a zoom shot with the wide shot after it",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(2, 5, 2, Z1)};
             return s;
         }(),
         2,
         {{2, 10}},
         {},
         {},
         {},
         {{0, 2}, {2, 10}}},
        {"a wide shot with the zoom shot after it",
         [] {
             ProjectSettings s;
             s.zooms = {zoom(2, 5, 2, Z1)};
             return s;
         }(),
         0,
         {},
         {},
         {},
         {},
         {{0, 10}}},
        {"a cut shot with the speed shot after it",
         [] {
             ProjectSettings s;
             s.cuts = {cutSegment(2, 4)};
             s.speeds = {speed(4, 6, 3)};
             return s;
         }(),
         2,
         {},
         {{2, 6}},
         {},
         {},
         {{0, 2}, {2, 6}, {6, 10}}},
        {"only the seam's split goes",
         [] {
             ProjectSettings s = withSplits({1, 3.04, 6});
             s.speeds = {speed(1, 3, 0.5)};
             return s;
         }(),
         1,
         {},
         {},
         {{1, 6}},
         {1, 6},
         {{0, 1}, {1, 6}, {6, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings = c.settings;
        ASSERT_TRUE(Storyboard::joinWithNext(settings, shotStarting(settings, c.firstStart), kReel));
        EXPECT_EQ(spansOf(settings.zooms), c.zooms);
        EXPECT_EQ(spansOf(settings.cuts), c.cuts);
        EXPECT_EQ(spansOf(settings.speeds), c.speeds);
        EXPECT_EQ(settings.splits, c.splits);
        EXPECT_EQ(spansOf(shotsOf(settings, kReel)), c.shots);
    }
}

// Joined segments get fresh ids rather than keeping the first shot's, and they take the scale and
// rate the first shot showed.
TEST(JoinWithNext, NewIdentifiersAndValuesOfTheFirstShot) {
    ProjectSettings settings;
    settings.zooms = {zoom(2, 5, 2, Z1)};
    settings.speeds = {speed(2, 5, 0.1, S1)};
    ASSERT_TRUE(Storyboard::joinWithNext(settings, shotStarting(settings, 2), kReel));
    ASSERT_EQ(settings.zooms.size(), 1u);
    EXPECT_NE(settings.zooms[0].id, Z1);
    EXPECT_EQ(settings.zooms[0].scale, 2);
    ASSERT_EQ(settings.speeds.size(), 1u);
    EXPECT_NE(settings.speeds[0].id, S1);
    EXPECT_EQ(settings.speeds[0].rate, 0.25);  // the shot's rate, already raised
}

// The reel splits at 3, giving shots 0–3 and 3–10. The last shot has no next shot, and a start of
// 1.234 matches no shot, so both must be refused and leave the settings unchanged.
TEST(JoinWithNext, RefusesTheLastShotAndStrangers) {
    const ProjectSettings settings = withSplits({3});
    Shot stranger = shotStarting(settings, 0);
    stranger.start = 1.234;
    Shot lastButOne = shotStarting(settings, 0);
    lastButOne.start = 0.0004;  // same whole millisecond as the first shot: found by its id
    struct Case {
        const char* what;
        Shot shot;
        bool joined;
    } cases[] = {
        {"the last shot", shotStarting(settings, 3), false},
        {"a start that matches no shot", stranger, false},
        {"a start within the same millisecond", lastButOne, true},
    };
    for (const auto& c : cases) {
        ProjectSettings edited = settings;
        EXPECT_EQ(Storyboard::joinWithNext(edited, c.shot, kReel), c.joined) << c.what;
        if (!c.joined) {
            EXPECT_EQ(edited, settings) << c.what;
        }
    }
}

// ---- boundary moves ---------------------------------------------------------------------------

TEST(MoveBoundary, ClampsToMinShotAndMovesEdges) {
    // All cases share zoom 2–5 on a 10 s reel, so the edges are 0, 2, 5 and 10. A move to 4.9 is
    // held at 5 − 0.3 = 4.7, and a move to −1 is held at 0 + 0.3 = 0.3. A `from` of 2.03 still
    // matches edge 2, while 3.3 matches no edge and comes back unchanged.
    ProjectSettings zoomed;
    zoomed.zooms = {zoom(2, 5, 2, Z1)};
    struct Case {
        const char* what;
        ProjectSettings settings;
        double from, to;
        double result;
        std::vector<Span> zooms;
    } cases[] = {
        {"inner edge moves the zoom's start", zoomed, 2, 2.5, 2.5, {{2.5, 5}}},
        {"held minShot before the next edge", zoomed, 2, 4.9, 4.7, {{4.7, 5}}},
        {"held minShot after the first edge", zoomed, 2, -1, 0.3, {{0.3, 5}}},
        {"from within the tolerance of the edge", zoomed, 2.03, 2.5, 2.5, {{2.5, 5}}},
        {"the zoom's end", zoomed, 5, 9, 9, {{2, 9}}},
        {"from a time at no edge", zoomed, 3.3, 3.3, 3.3, {{2, 5}}},
        {"to a time that is not a number", zoomed, 2, kNaN, 2, {{2, 5}}},
        {"from a time that is not a number", zoomed, kNaN, 3, kNaN, {{2, 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings = c.settings;
        const double result = Storyboard::moveBoundary(settings, c.from, c.to, kReel);
        if (std::isnan(c.result))
            EXPECT_TRUE(std::isnan(result));
        else
            EXPECT_NEAR(result, c.result, kTimeEps);
        EXPECT_EQ(spansOf(settings.zooms), c.zooms);
        // When the result is `from` or NaN the move did nothing, so the settings must equal the
        // original.
        if (c.result == c.from || std::isnan(c.result)) {
            EXPECT_EQ(settings, c.settings);
        }
        // Moving an edge of the zoom never replaces it: its id survives every case.
        EXPECT_EQ(settings.zooms.front().id, Z1);
    }
}

// The split at 0.02, beside the start edge, moves to 1.0 together with trimStart and the zoom's
// start. Moving back to −2 is clamped to 0.
TEST(MoveBoundary, OuterEdgesMoveTheTrims) {
    ProjectSettings settings;
    settings.zooms = {zoom(0, 5, 2, Z1)};
    settings.splits = {0.02};

    ProjectSettings start = settings;
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(start, 0, 1.0, kReel), 1.0);
    EXPECT_EQ(start.trimStart, 1.0);
    EXPECT_EQ(start.zooms[0].start, 1.0);
    EXPECT_EQ(start.splits, (std::vector<double>{1.0}));
    EXPECT_EQ(shotsOf(start, kReel).front().start, 1.0);
    // and back down to the recording's start
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(start, 1.0, -2, kReel), 0.0);
    EXPECT_EQ(start.trimStart, 0.0);

    ProjectSettings end = settings;
    // A move from 10 to 9.5 sets trimEnd. Moving on to 9.995, within 0.01 of the end, clears it
    // again.
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(end, 10, 9.5, kReel), 9.5);
    EXPECT_EQ(end.trimEnd, 9.5);
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(end, 9.5, 9.995, kReel), 9.995);
    EXPECT_FALSE(end.trimEnd.has_value());

    ProjectSettings direct = settings;
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(direct, 10, 9.995, kReel), 9.995);
    EXPECT_FALSE(direct.trimEnd.has_value());
    // A target past the reel's end is clamped to the duration, and no trimEnd is set.
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(direct, 10, 20, kReel), 10);
    EXPECT_FALSE(direct.trimEnd.has_value());
}

// Edge 2.2 would need to stay between 2 + 0.3 = 2.3 and 2.5 − 0.3 = 2.2, and those bounds cross,
// so the move is refused and returns 2.2. With trimStart 20 the reel has no shots, so the move
// returns its `from`.
TEST(MoveBoundary, RefusesWhenNeighboursAreTooClose) {
    const ProjectSettings settings = withSplits({2, 2.2, 2.5});  // edges 0, 2, 2.2, 2.5, 10
    ProjectSettings edited = settings;
    EXPECT_EQ(Storyboard::moveBoundary(edited, 2.2, 2.4, kReel), 2.2);
    EXPECT_EQ(edited, settings);

    ProjectSettings empty;
    empty.trimStart = 20;
    const ProjectSettings emptyBefore = empty;
    EXPECT_EQ(Storyboard::moveBoundary(empty, 10, 5, kReel), 10);
    EXPECT_EQ(empty, emptyBefore);
}

// The start edge is at 5. The zoom 5–8 starts on that edge and becomes 0.5–8. The other zoom's
// end, 4.98, lies within the tolerance that matched 2.03 to 2 above, so it follows the edge to
// 0.5. That leaves 1–0.5 reversed, and the zoom is dropped.
TEST(MoveBoundary, DropsSegmentsTheMoveTurnsInsideOut) {
    ProjectSettings settings;
    settings.trimStart = 5;
    settings.zooms = {zoom(1, 4.98, 2, Z1), zoom(5, 8)};
    EXPECT_DOUBLE_EQ(Storyboard::moveBoundary(settings, 5, 0.5, kReel), 0.5);
    EXPECT_EQ(spansOf(settings.zooms), (std::vector<Span>{{0.5, 8}}));
}

}  // namespace
}  // namespace lumivid
