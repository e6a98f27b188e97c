/*
 * Checks how ShotIds gives each shot of a storyboard list a lasting key, or card, and carries keys
 * across edits. Each case builds settings, keys their shot list through one ShotIds, applies an
 * edit, keys the new list through the same object, and says which old position each new shot's key
 * must come from. The object keeps state between `keyed` calls: the list it keyed last, which
 * `current` returns and `forget` drops. `pair` is also tested alone: for each new shot it gives
 * the index of the old shot it goes on from, or nothing. Shot equality is checked to ignore the
 * key.
 */
#include "core/shots/shot_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/model/auto_zoom.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"
#include "shot_fixtures.h"

namespace lumivid {
namespace {

using namespace test;

// Every helper and case passes this length, so a list without an end trim reaches 10.
constexpr double kKeyReel = 10.0;  // every reel here is 10 s long
// In a case's `from`: the shot after the edit has a key no shot had before.
constexpr int kFresh = -1;

// Keys in list order, so whole sequences compare at once, as the drag test needs.
std::vector<std::uint64_t> keysOf(const std::vector<Shot>& shots) {
    std::vector<std::uint64_t> keys;
    for (const Shot& s : shots) keys.push_back(s.key);
    return keys;
}

// Only splits are set, with no trims, so the shots tile the whole reel from 0.
ProjectSettings splitAt(std::vector<double> splits) {
    ProjectSettings s;
    s.splits = std::move(splits);
    return s;
}

// An empty `end` keeps the reel to its end, as the cases with `std::nullopt` expect shots reaching
// 10.
ProjectSettings keptBetween(double start, std::optional<double> end, std::vector<double> splits = {}) {
    ProjectSettings s = splitAt(std::move(splits));
    s.trimStart = start;
    s.trimEnd = end;
    return s;
}

// One zoom at the default scale of 2.0; its range becomes a shot between wide ones, so (2, 5)
// gives 0..2, 2..5 and 5..10.
ProjectSettings zoomedOver(double start, double end, std::vector<double> splits = {}) {
    ProjectSettings s = splitAt(std::move(splits));
    s.zooms = {zoom(start, end)};
    return s;
}

using SettingsEdit = std::function<void(ProjectSettings&)>;

// The returned edge is dropped here; only the drag test feeds it back.
SettingsEdit moveEdge(double from, double to) {
    return [=](ProjectSettings& s) { Storyboard::moveBoundary(s, from, to, kKeyReel); };
}
// A refused split fails here, before the span check could report a less clear mismatch.
SettingsEdit splitShotAt(double at) {
    return [=](ProjectSettings& s) { EXPECT_TRUE(Storyboard::split(s, at, kKeyReel)); };
}
// The shot is looked up in the settings being edited, at the time the edit runs.
SettingsEdit joinShotAt(double start) {
    return [=](ProjectSettings& s) {
        EXPECT_TRUE(Storyboard::joinWithNext(s, shotStarting(s, start, kKeyReel), kKeyReel));
    };
}
SettingsEdit zoomShotAt(double start, double scale) {
    return [=](ProjectSettings& s) { Storyboard::setZoom(s, shotStarting(s, start, kKeyReel), scale); };
}
// Stands in for undo: the whole settings object is swapped for another with other edges.
SettingsEdit replaceWith(ProjectSettings other) {
    return [other = std::move(other)](ProjectSettings& s) { s = other; };
}

// One edit with its expected result: `after` and `from` hold one entry per shot after the edit.
struct CarryCase {
    const char* what;
    ProjectSettings settings;
    SettingsEdit edit;
    std::vector<Span> after;  // the shots after the edit, so a case shows what it edits
    std::vector<int> from;    // for each of them: the position before of the shot whose key it keeps
};

// One ShotIds per case, so keys given in one case cannot affect another.
TEST(ShotIds, EachEditCarriesTheKeysOfTheShotsItKeeps) {
    const CarryCase cases[] = {
        // An edge move changes both neighbours; neither becomes another card.
        {"an inner edge dragged later", splitAt({3, 6}), moveEdge(3, 4.5), {{0, 4.5}, {4.5, 6}, {6, 10}}, {0, 1, 2}},
        {"an edge dragged over most of the shot after it: the shots stay themselves, though the first now "
         "overlaps the second's old range more",
         splitAt({1}),
         moveEdge(1, 9.5),
         {{0, 9.5}, {9.5, 10}},
         {0, 1}},
        {"an edge dragged a hair, less than the tolerance",
         splitAt({3, 6}),
         moveEdge(6, 6.02),
         {{0, 3}, {3, 6.02}, {6.02, 10}},
         {0, 1, 2}},
        {"a zoom's end dragged", zoomedOver(2, 5), moveEdge(5, 7), {{0, 2}, {2, 7}, {7, 10}}, {0, 1, 2}},
        {"the reel's start dragged in", splitAt({3}), moveEdge(0, 1), {{1, 3}, {3, 10}}, {0, 1}},
        {"the reel's end dragged in", splitAt({3}), moveEdge(10, 8), {{0, 3}, {3, 8}}, {0, 1}},

        // A split: the first half goes on as the shot, the second is a new card.
        {"the middle shot split",
         splitAt({3, 6}),
         splitShotAt(4.5),
         {{0, 3}, {3, 4.5}, {4.5, 6}, {6, 10}},
         {0, 1, kFresh, 2}},
        {"a zoom shot split", zoomedOver(2, 6), splitShotAt(4), {{0, 2}, {2, 4}, {4, 6}, {6, 10}}, {0, 1, kFresh, 2}},
        {"the only shot split", ProjectSettings{}, splitShotAt(5), {{0, 5}, {5, 10}}, {0, kFresh}},

        // A join: the joined shot is the first; the second's card goes.
        {"the first two of three joined", splitAt({3, 6}), joinShotAt(0), {{0, 6}, {6, 10}}, {0, 2}},
        {"the last two joined", splitAt({3, 6}), joinShotAt(3), {{0, 3}, {3, 10}}, {0, 1}},
        {"a zoom joined with the wide shot after it", zoomedOver(2, 5), joinShotAt(2), {{0, 2}, {2, 10}}, {0, 1}},
        {"a zoom taken away, which joins its shot to both neighbours",
         zoomedOver(3, 6),
         zoomShotAt(3, 1.0),
         {{0, 10}},
         {0}},

        {"a zoom taken away where a split sits a hair past its start: the edge shifts to the split, "
         "and the shot there is still the zoom's",
         zoomedOver(2, 5, {2.03}),
         zoomShotAt(2, 1.0),
         {{0, 2.03}, {2.03, 10}},
         {0, 1}},

        // A new look over the same edges changes no card.
        {"a wide shot zoomed", splitAt({3, 6}), zoomShotAt(3, 2.0), {{0, 3}, {3, 6}, {6, 10}}, {0, 1, 2}},
        {"a zoom's scale changed", zoomedOver(3, 6), zoomShotAt(3, 3.0), {{0, 3}, {3, 6}, {6, 10}}, {0, 1, 2}},
        {"a shot sped up",
         splitAt({3, 6}),
         [](ProjectSettings& s) { Storyboard::setSpeed(s, shotStarting(s, 3, kKeyReel), 2.0); },
         {{0, 3}, {3, 6}, {6, 10}},
         {0, 1, 2}},
        {"a shot cut",
         splitAt({3, 6}),
         [](ProjectSettings& s) { Storyboard::cut(s, shotStarting(s, 6, kKeyReel)); },
         {{0, 3}, {3, 6}, {6, 10}},
         {0, 1, 2}},
        {"a cut shot restored",
         [] {
             // The cut covers exactly the middle shot, so `restore` has a cut to take away while
             // the edges stay.
             ProjectSettings s = splitAt({3, 6});
             s.cuts = {cutSegment(3, 6)};
             return s;
         }(),
         [](ProjectSettings& s) { Storyboard::restore(s, shotStarting(s, 3, kKeyReel)); },
         {{0, 3}, {3, 6}, {6, 10}},
         {0, 1, 2}},

        // Trims: the shots still there keep their cards.
        {"the start trimmed past the first shot",
         splitAt({2, 5}),
         [](ProjectSettings& s) { s.trimStart = 3; },
         {{3, 5}, {5, 10}},
         {1, 2}},
        {"the end trimmed into the middle shot",
         splitAt({2, 5}),
         [](ProjectSettings& s) { s.trimEnd = 4; },
         {{0, 2}, {2, 4}},
         {0, 1}},
        {"both trims cleared",
         keptBetween(2, 8, {5}),
         [](ProjectSettings& s) {
             // Both trims are reset together; leaving either in place would keep the reel narrowed
             // on that side.
             s.trimStart = 0;
             s.trimEnd.reset();
         },
         {{0, 5}, {5, 10}},
         {0, 1}},

        // A list with other edges altogether goes by overlap.
        {"an undo to other edges: greatest overlap, each old card once, the rest new",
         splitAt({3, 6}),
         replaceWith(keptBetween(1, 9, {2.5, 4.5, 8.6})),
         {{1, 2.5}, {2.5, 4.5}, {4.5, 8.6}, {8.6, 9}},
         {0, 1, 2, kFresh}},
        {"an undo to a later start without the last edge: the greatest overlap, not the shared end",
         splitAt({8}),
         replaceWith(keptBetween(1, std::nullopt)),
         {{1, 10}},
         {0}},
        {"one old shot under two new ones of equal overlap: the earlier new one keeps it",
         ProjectSettings{},
         replaceWith(keptBetween(1, 9, {5})),
         {{1, 5}, {5, 9}},
         {0, kFresh}},
        {"one new shot over two old ones of equal overlap: it keeps the earlier",
         splitAt({2, 4}),
         replaceWith(keptBetween(1, 9.5, {3})),
         {{1, 3}, {3, 9.5}},
         {0, 2}},
        {"new automatic zooms",
         zoomedOver(2, 5),
         [](ProjectSettings& s) {
             // One click at 5.0 replaces the hand-made zoom; the expected spans are what AutoZoom
             // makes from it.
             s.zooms = AutoZoom::segments({{5.0, 0.5, 0.5}}, kKeyReel, 2.0);
         },
         {{0, 4}, {4, 6.8}, {6.8, 10}},
         {0, 1, 2}},
        {"shots where there was none before",
         keptBetween(0, 4, {2}),
         replaceWith(keptBetween(5, std::nullopt, {7})),
         {{5, 7}, {7, 10}},
         {kFresh, kFresh}},
    };
    // Each case keys `before` first, so the object holds that list when the edited one is keyed.
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.what);
        ShotIds ids;
        const std::vector<Shot> before = ids.keyed(shotsOf(c.settings, kKeyReel));
        // The edit works on a copy, so `c.settings` still describes the list before.
        ProjectSettings edited = c.settings;
        c.edit(edited);
        const std::vector<Shot> after = ids.keyed(shotsOf(edited, kKeyReel));

        // Spans are checked first, within kTimeEps, so a wrong `from` is never read against shots
        // the case did not mean.
        ASSERT_EQ(spansOf(after), c.after);
        ASSERT_EQ(after.size(), c.from.size());
        const std::vector<std::uint64_t> old = keysOf(before);
        std::set<std::uint64_t> seen;
        for (std::size_t j = 0; j < after.size(); ++j) {
            SCOPED_TRACE("shot " + std::to_string(j + 1));
            EXPECT_NE(after[j].key, 0u);
            EXPECT_TRUE(seen.insert(after[j].key).second) << "key twice in one list";
            // A fresh shot must carry no old key; the uniqueness and non-zero checks above still
            // apply to it.
            if (c.from[j] == kFresh) {
                EXPECT_EQ(std::count(old.begin(), old.end(), after[j].key), 0);
            } else {
                // `from` indexes the list before the edit, so the expected key is read from
                // `before`, not from `after`.
                EXPECT_EQ(after[j].key, before[static_cast<std::size_t>(c.from[j])].key);
            }
        }
    }
}

// Only the times are set; every other field keeps its default.
Shot spanningShot(double start, double end) {
    Shot s;
    s.start = start;
    s.end = end;
    return s;
}

std::vector<Shot> spanned(const std::vector<Span>& spans) {
    std::vector<Shot> shots;
    for (const Span& s : spans) shots.push_back(spanningShot(s.start, s.end));
    return shots;
}

// The pairing on its own, for lists no edit of today makes.
TEST(ShotIds, PairsHandMadeLists) {
    // Written for each new shot that goes on from no old one.
    const std::optional<std::size_t> none;
    struct PairCase {
        const char* what;
        std::vector<Span> before;
        std::vector<Span> after;
        // One entry per `after` shot, holding an index into `before`, so "nothing after" expects
        // an empty result.
        std::vector<std::optional<std::size_t>> pairs;
    } cases[] = {
        {"nothing before", {}, {{0, 5}, {5, 10}}, {none, none}},
        {"nothing after", {{0, 5}, {5, 10}}, {}, {}},
        {"a start near two old ones goes on from the nearer",
         {{0, 1}, {1, 1.06}, {1.06, 3}},
         {{0, 1.04}, {1.04, 3}},
         {0u, 2u}},
    };
    // In the third case the new start 1.04 is 0.04 from 1 and 0.02 from 1.06, so the second new
    // shot goes on from old shot 2, and the 0.06 s old shot 1 gets no pair.
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ShotIds::pair(spanned(c.before), spanned(c.after)), c.pairs);
    }
}

// Edges no shot list has (a hand-made list): the pairing still ends, answers for every shot and
// uses no old shot twice.
TEST(ShotIds, DamagedEdgesStillPairEachOldShotOnce) {
    // NaN edges, infinite edges and a shot from minus infinity that overlaps the others.
    const std::vector<Span> before{{0, 5}, {5, kNaN}, {kNaN, 10}, {10, kInf}, {-kInf, 3}};
    // The last list has shots whose start lies after their end.
    const std::vector<std::vector<Span>> afters{
        {{kNaN, 5}, {5, 10}},
        {{0, 5}, {6, kNaN}, {kNaN, kNaN}},
        {{-kInf, kInf}, {0, 1e300}, {1e300, kInf}},
        {{5, 0}, {3, 1}, {0, 5}},
    };
    for (const std::vector<Span>& after : afters) {
        const auto pairs = ShotIds::pair(spanned(before), spanned(after));
        // Only the shape of the answer is checked here: its size, the range of each index and that
        // no index repeats, not which pairs are made.
        ASSERT_EQ(pairs.size(), after.size());
        std::set<std::size_t> used;
        for (const auto& p : pairs) {
            if (!p) continue;
            EXPECT_LT(*p, before.size());
            EXPECT_TRUE(used.insert(*p).second);
        }
    }
}

// A drag is many small edge moves, each a new shot list; the cards must last the whole way,
// up to the clamp and back.
TEST(ShotIds, EveryStepOfADragKeepsEveryKey) {
    // The middle shot's key must stay put as the edge at 3 goes past the reel's start and end and
    // returns.
    ProjectSettings settings = splitAt({3, 6});
    ShotIds ids;
    const std::vector<std::uint64_t> keys = keysOf(ids.keyed(shotsOf(settings, kKeyReel)));
    double edge = 3;
    for (double to : {3.02, 3.1, 4.0, 5.5, 5.69, 5.8, 5.0, 1.0, 0.5, 0.2, 2.9}) {
        SCOPED_TRACE("edge to " + std::to_string(to));
        // A clamped move returns a time other than `to`, so the next move starts from where the
        // edge really is; passing `to` back would aim at an edge that is not there.
        edge = Storyboard::moveBoundary(settings, edge, to, kKeyReel);
        EXPECT_EQ(keysOf(ids.keyed(shotsOf(settings, kKeyReel))), keys);
    }
}

TEST(ShotIds, AKeyThatWentNeverComesBack) {
    ProjectSettings settings;
    ShotIds ids;
    // The first call has nothing before it, so the single shot gets a fresh key.
    ids.keyed(shotsOf(settings, kKeyReel));
    ASSERT_TRUE(Storyboard::split(settings, 5, kKeyReel));
    // The second half of the split gets a new card, recorded here.
    const std::uint64_t gone = ids.keyed(shotsOf(settings, kKeyReel))[1].key;
    ASSERT_TRUE(Storyboard::joinWithNext(settings, shotStarting(settings, 0, kKeyReel), kKeyReel));
    // The joined list is keyed, so the object sees the second card go before the same split comes
    // back.
    ids.keyed(shotsOf(settings, kKeyReel));
    // The same split again is a new card, not the one that was joined away.
    ASSERT_TRUE(Storyboard::split(settings, 5, kKeyReel));
    const std::vector<Shot> again = ids.keyed(shotsOf(settings, kKeyReel));
    // Same range as the card that went, yet a different key.
    EXPECT_NE(again[1].key, gone);
    EXPECT_NE(again[1].key, again[0].key);
}

TEST(ShotIds, AnotherReelStartsOverWithNewKeys) {
    ShotIds ids;
    const std::vector<Shot> first = ids.keyed(shotsOf(splitAt({3}), kKeyReel));
    // The same settings give the same spans, so only `forget` keeps the second list from pairing
    // with the first.
    ids.forget();
    const std::vector<Shot> second = ids.keyed(shotsOf(splitAt({3}), kKeyReel));
    ASSERT_EQ(second.size(), 2u);
    const std::vector<std::uint64_t> old = keysOf(first);
    for (const Shot& s : second) {
        EXPECT_EQ(std::count(old.begin(), old.end(), s.key), 0);
    }
    // `current` returns the list from the latest `keyed` call.
    EXPECT_EQ(ids.current(), second);
}

// A list compares as the storyboard shows it: the key says which card, not what it shows.
TEST(ShotEquality, CountsEveryFieldButTheKey) {
    // Index 1 is the zoom shot over 2..5, so the zoom and scale fields hold values a change can
    // differ from.
    const Shot base = shotsOf(zoomedOver(2, 5), kKeyReel)[1];
    struct Change {
        const char* what;
        std::function<void(Shot&)> apply;
        bool equal;
    } changes[] = {
        {"key", [](Shot& s) { s.key = 7; }, true},
        {"number", [](Shot& s) { s.number = 9; }, false},
        {"start", [](Shot& s) { s.start = 2.5; }, false},
        {"end", [](Shot& s) { s.end = 4.5; }, false},
        {"kind", [](Shot& s) { s.kind = Shot::Kind::cut; }, false},
        {"zoom", [](Shot& s) { s.zoomID = Z2; }, false},
        {"scale", [](Shot& s) { s.scale = 3; }, false},
        {"cut", [](Shot& s) { s.cutID = C1; }, false},
        {"speed", [](Shot& s) { s.speedID = S1; }, false},
        {"rate", [](Shot& s) { s.rate = 2; }, false},
    };
    // Each change is applied to a fresh copy of `base`, so only one field differs per check.
    for (const Change& c : changes) {
        Shot changed = base;
        c.apply(changed);
        // Only a changed key leaves the shots equal.
        EXPECT_EQ(changed == base, c.equal) << c.what;
    }
}

}  // namespace
}  // namespace lumivid
