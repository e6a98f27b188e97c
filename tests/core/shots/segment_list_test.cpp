/*
 * Tests the Storyboard functions that edit lists of zoom, speed and cut segments: subtract clears
 * a time range, splitSegments cuts at one time, and normalize tidies every list in a
 * ProjectSettings. Fixed identifiers let the tests tell a piece that keeps its segment's id from
 * one that gets a new id. The cases pin the time tolerance as a range, and they pin how reversed,
 * NaN and sliver segments are treated. They also show that normalize leaves every field other than
 * the segment lists as it was.
 */
#include "core/shots/storyboard_segments.h"

#include <gtest/gtest.h>

#include <vector>

#include "shot_fixtures.h"

namespace lumivid {
namespace {

using namespace test;

// Fixed rather than random ids, so expected segments can be written out and compared.
const Uuid A = fixedId(1);
const Uuid B = fixedId(2);

// How a result piece relates to the segment it came from.
enum class Identity { same, fresh };

struct Piece {
    double start;
    double end;
    Identity identity;
};

// Spans are checked within kTimeEps, and scale must match exactly. A same piece must carry the
// source id and a fresh piece must not.
void expectPieces(const std::vector<ZoomSegment>& got, const std::vector<Piece>& want, Uuid source, double scale) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].start, want[i].start, kTimeEps) << i;
        EXPECT_NEAR(got[i].end, want[i].end, kTimeEps) << i;
        EXPECT_EQ(got[i].scale, scale) << i;
        if (want[i].identity == Identity::same)
            EXPECT_EQ(got[i].id, source) << i;
        else
            EXPECT_NE(got[i].id, source) << i;
    }
}

// Clearing 2 to 8: edges within 0.04 of the range do not count as inside, a straddling segment
// keeps its id on the left piece and gets a new one on the right, and a reversed segment is left
// alone.
TEST(Subtract, ClearsTheRangeWithTolerance) {
    struct Case {
        const char* what;
        double start, end;
        std::vector<Piece> pieces;
    } cases[] = {
        {"straddles the range: two pieces", 0, 10, {{0, 2, Identity::same}, {8, 10, Identity::fresh}}},
        {"ends inside by less than the tolerance", 0, 2.04, {{0, 2.04, Identity::same}}},
        {"starts inside by less than the tolerance", 7.96, 12, {{7.96, 12, Identity::same}}},
        {"starts just before and ends inside", 1.96, 5, {}},
        {"ends just past the range", 1, 8.04, {{1, 2, Identity::same}}},
        {"starts inside, runs past", 3, 12, {{8, 12, Identity::same}}},
        {"inside the range", 3, 5, {}},
        {"before the range", 0, 1, {{0, 1, Identity::same}}},
        {"after the range", 9, 10, {{9, 10, Identity::same}}},
        {"reversed, across the range", 9, 1, {{9, 1, Identity::same}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a single zoom segment with scale 2.5 and id A.
        expectPieces(Storyboard::subtract(std::vector<ZoomSegment>{zoom(c.start, c.end, 2.5, A)}, 2, 8), c.pieces, A,
                     2.5);
    }
}

// An empty list stays empty. A segment split by the range leaves its two pieces where it stood, so
// speed(0, 10) becomes (0, 2) with id B and (8, 10), both at rate 0.5, between the untouched
// neighbours.
TEST(Subtract, KeepsInputOrderAndOtherFields) {
    EXPECT_TRUE(Storyboard::subtract(std::vector<CutSegment>{}, 2, 8).empty());
    const std::vector<SpeedSegment> list{speed(9, 12, 3, A), speed(0, 10, 0.5, B), speed(1, 1.5, 4)};
    const auto result = Storyboard::subtract(list, 2, 8);
    ASSERT_EQ(result.size(), 4u);
    EXPECT_EQ(result[0], list[0]);
    EXPECT_EQ(result[1], speed(0, 2, 0.5, B));
    EXPECT_EQ(spansOf(result), (std::vector<Span>{{9, 12}, {0, 2}, {8, 10}, {1, 1.5}}));
    EXPECT_EQ(result[2].rate, 0.5);
    EXPECT_EQ(result[3], list[2]);
}

// Only a cut more than the tolerance from both ends splits. The later piece gets a new id, and a
// NaN time or a reversed segment leaves the segment whole.
TEST(SplitSegments, CutsOnlyWellInside) {
    struct Case {
        const char* what;
        double start, end, at;
        std::vector<Piece> pieces;
    } cases[] = {
        {"in the middle", 0, 10, 5, {{0, 5, Identity::same}, {5, 10, Identity::fresh}}},
        {"near the start", 0, 10, 0.04, {{0, 10, Identity::same}}},
        {"near the end", 0, 10, 9.96, {{0, 10, Identity::same}}},
        {"outside", 0, 10, 12, {{0, 10, Identity::same}}},
        {"at a time that is not a number", 0, 10, kNaN, {{0, 10, Identity::same}}},
        {"a reversed segment", 10, 0, 5, {{10, 0, Identity::same}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectPieces(Storyboard::splitSegments(std::vector<ZoomSegment>{zoom(c.start, c.end, 3, A)}, c.at), c.pieces, A,
                     3);
    }
}

// Gaps of 0.03 count as touching, and scales 2 and 2.0005 are within 0.001, so those segments join
// into one that keeps the first id and the first scale. A split at 4.02 inside the seam keeps them
// apart. Segments 0.04 long, reversed segments and NaN edges are dropped, and NaN scales never
// compare equal, so they never join.
TEST(Normalize, SortsDropsSliversAndJoinsEqualNeighbours) {
    struct Case {
        const char* what;
        std::vector<ZoomSegment> zooms;
        std::vector<double> splits;
        std::vector<ZoomSegment> expected;
    } cases[] = {
        {"touching, scales within 0.001", {zoom(0, 4, 2, A), zoom(4.03, 8, 2.0005, B)}, {}, {zoom(0, 8, 2, A)}},
        {"a split at the seam keeps them apart",
         {zoom(0, 4, 2, A), zoom(4.03, 8, 2.0005, B)},
         {4.02},
         {zoom(0, 4, 2, A), zoom(4.03, 8, 2.0005, B)}},
        {"other scales stay apart",
         {zoom(0, 4, 2, A), zoom(4.03, 8, 2.5, B)},
         {},
         {zoom(0, 4, 2, A), zoom(4.03, 8, 2.5, B)}},
        {"sorted by start", {zoom(5, 8, 3, B), zoom(0, 4, 2, A)}, {}, {zoom(0, 4, 2, A), zoom(5, 8, 3, B)}},
        {"a sliver goes", {zoom(3, 3.04, 2, A)}, {}, {}},
        {"a reversed segment goes", {zoom(5, 3, 2, A)}, {}, {}},
        {"a segment with an edge that is not a number goes", {zoom(kNaN, 3, 2, A), zoom(1, kNaN, 2, B)}, {}, {}},
        {"overlapping by more than the tolerance stay two",
         {zoom(0, 4, 2, A), zoom(3, 6, 2, B)},
         {},
         {zoom(0, 4, 2, A), zoom(3, 6, 2, B)}},
        {"the join keeps the later end",
         {zoom(0, 8, 2, A), zoom(7.97, 7.99, 2, B), zoom(7.98, 9, 2)},
         {},
         {zoom(0, 9, 2, A)}},
        {"scales that are not numbers never join",
         {zoom(0, 4, kNaN, A), zoom(4, 8, kNaN, B)},
         {},
         {zoom(0, 4, kNaN, A), zoom(4, 8, kNaN, B)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectSettings settings;
        settings.zooms = c.zooms;
        settings.splits = c.splits;
        Storyboard::normalize(settings);
        ASSERT_EQ(settings.zooms.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_EQ(settings.zooms[i].id, c.expected[i].id) << i;
            EXPECT_EQ(spansOf(settings.zooms)[i], spansOf(c.expected)[i]) << i;
            const double got = settings.zooms[i].scale, want = c.expected[i].scale;
            // NaN never equals NaN, so two NaN scales count as a match here.
            EXPECT_TRUE(got == want || (std::isnan(got) && std::isnan(want))) << i;
        }
        // The splits only block joins, and are themselves left as they were.
        EXPECT_EQ(settings.splits, c.splits);
    }
}

// Cuts carry no value, so touching ones always join, and one starting 0.03 before the previous end
// still counts as touching. Overlaps of a whole second stay two.
TEST(Normalize, CutsJoinWhateverTheirValueSpeedsByRate) {
    struct Case {
        const char* what;
        std::vector<CutSegment> cuts;
        std::vector<Span> expected;
    } cases[] = {
        {"touching cuts join", {cutSegment(0, 4, A), cutSegment(4, 6, B)}, {{0, 6}}},
        {"overlapping cuts stay two", {cutSegment(0, 4, A), cutSegment(3, 6, B)}, {{0, 4}, {3, 6}}},
        {"a cut just short of the end joins the next", {cutSegment(0, 10, A), cutSegment(9.97, 10.5, B)}, {{0, 10.5}}},
    };
    for (const auto& c : cases) {
        ProjectSettings settings;
        settings.cuts = c.cuts;
        Storyboard::normalize(settings);
        EXPECT_EQ(spansOf(settings.cuts), c.expected) << c.what;
        EXPECT_EQ(settings.cuts.front().id, A) << c.what;
    }

    ProjectSettings speeds;
    // Rates 2 and 2.0009 differ by less than 0.001, so they join at rate 2 with id A, while 0.5
    // stays apart.
    speeds.speeds = {speed(0, 2, 2, A), speed(2, 4, 2.0009, B), speed(4, 6, 0.5)};
    Storyboard::normalize(speeds);
    EXPECT_EQ(spansOf(speeds.speeds), (std::vector<Span>{{0, 4}, {4, 6}}));
    EXPECT_EQ(speeds.speeds[0], speed(0, 4, 2, A));
}

// Only the 0.01 s cut goes. Trims, padding and the unsorted splits {7, 3} stay exactly as they
// were.
TEST(Normalize, TouchesOnlyTheSegmentLists) {
    ProjectSettings settings;
    settings.trimStart = 1;
    settings.trimEnd = 9;
    settings.splits = {7, 3};
    settings.padding = 0.2;
    settings.zooms = {zoom(4, 5, 2, A)};
    settings.cuts = {cutSegment(6, 6.01)};
    ProjectSettings expected = settings;
    expected.cuts.clear();
    Storyboard::normalize(settings);
    EXPECT_EQ(settings, expected);

    // A value already normal stays as it is.
    ProjectSettings normal;
    normal.zooms = {zoom(0, 2, 2, A), zoom(3, 5, 2.5, B)};
    normal.cuts = {cutSegment(1, 2)};
    normal.speeds = {speed(2, 3, 0.5)};
    const ProjectSettings before = normal;
    // Running normalize on lists that are already normal must leave them unchanged.
    Storyboard::normalize(normal);
    EXPECT_EQ(normal, before);
}

}  // namespace
}  // namespace lumivid
