/*
 * Checks the storyboard edits as properties rather than by example. run() applies 400 seeded
 * random edits to one ProjectSettings: zoom, speed, cut, restore, split, join or boundary move.
 * After each edit it checks that every segment keeps a positive length, that the lists are sorted
 * after edits that normalize them, and that Storyboard::shots tiles the kept range with shots
 * numbered from 1. planMove works out from the current boundaries whether moveBoundary must refuse
 * and where it must clamp, so each move's result can be checked against an answer computed
 * separately. A second test fills the settings with non-finite and extreme values and requires
 * every edit to leave a finite, gapless shot list. It uses untouched() for refusals, because NaN
 * never equals itself under ==.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"
#include "shot_fixtures.h"

// Long random sequences of shot edits, checking after every step what the edits promise. Each
// run is seeded; a failure names the seed and step. LUMIVID_SHOTS_SEED=<n> replays one seed.

namespace lumivid {
namespace {

using namespace test;
using Storyboard::tolerance;

using Random = test::Dice;

std::vector<std::uint64_t> seeds() { return test::seedsOrFrom("LUMIVID_SHOTS_SEED", 80, 7919); }

// The kept range as the shot list defines it (the trims here are always numbers).
struct Range {
    double lo = 0;
    double hi = 0;
};
// Clamps trimStart into [0, d], then an unset trimEnd becomes d and the end is clamped into [lo,
// d], so the end never falls before the start. For example, trimStart -1 with no trimEnd on a 10 s
// reel gives 0..10, and trimStart 3 with trimEnd 2 gives 3..3.
Range keptRange(const ProjectSettings& s, double d) {
    const double lo = std::min(std::max(s.trimStart, 0.0), d);
    return {lo, std::min(std::max(s.trimEnd.value_or(d), lo), d)};
}

template <typename S>
void checkSegments(const std::vector<S>& list, const char* name, bool normalized) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_LT(list[i].start, list[i].end) << name << '[' << i << ']';
        // normalize and the edge move both drop anything shorter; split never makes it.
        EXPECT_GE(list[i].end - list[i].start, tolerance - kTimeEps) << name << '[' << i << ']';
        if (normalized && i > 0) {
            EXPECT_LE(list[i - 1].start, list[i].start) << name << " not sorted at " << i;
        }
    }
}

// The first and last shots must meet the kept range exactly, and each shot must start exactly
// where the one before it ends, so the shots tile the range with no gap and no overlap. The ASSERT
// only leaves this helper; run() then stops through HasFailure().
void checkShotList(const ProjectSettings& settings, double duration) {
    const auto shots = Storyboard::shots(settings, duration);
    const Range kept = keptRange(settings, duration);
    ASSERT_FALSE(shots.empty()) << "kept range " << kept.lo << ".." << kept.hi;
    EXPECT_EQ(shots.front().start, kept.lo);
    EXPECT_EQ(shots.back().end, kept.hi);
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].number, static_cast<int>(i) + 1);
        EXPECT_GE(shots[i].sourceDuration(), tolerance - kTimeEps) << "shot " << i + 1;
        if (i > 0) {
            EXPECT_EQ(shots[i].start, shots[i - 1].end) << "gap or overlap before shot " << i + 1;
        }
    }
}

// Whether moveBoundary must refuse, and the bounds it clamps into otherwise.
struct MovePlan {
    // Starts out true, so every early return from planMove means the move is refused.
    bool refused = true;
    // Position of the matched edge in the boundary list; together with count it tells apart the
    // first edge (trimStart) and the last edge (trimEnd).
    std::size_t index = 0;
    std::size_t count = 0;
    // Clamp bounds for the moved edge. An inner edge must stay minShot away from both neighbours,
    // and an outer edge is bounded by 0 or by the reel's duration.
    double lower = 0;
    double upper = 0;
};
// Matches `from` to the first boundary within tolerance and derives the clamp from that boundary's
// neighbours. When the bounds cross there is no room, so the move is refused. For example, with
// edges 0, 2, 2.2, 2.5, 10, minShot 0.3 and from 2.2, lower is 2.5 and upper is 2.2, so the move
// is refused.
MovePlan planMove(const ProjectSettings& settings, double from, double to, double duration) {
    MovePlan plan;
    const auto edges = Storyboard::boundaries(Storyboard::shots(settings, duration));
    plan.count = edges.size();
    // A target that is not a number is refused before any edge is matched.
    if (std::isnan(to)) return plan;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        if (std::abs(edges[i] - from) < tolerance) {
            plan.index = i;
            plan.lower = i == 0 ? 0.0 : edges[i - 1] + Storyboard::minShot;
            plan.upper = i + 1 == edges.size() ? duration : edges[i + 1] - Storyboard::minShot;
            plan.refused = plan.lower > plan.upper;
            return plan;
        }
    }
    // No edge lies near `from`, so the plan stays refused and moveBoundary must hand `from` back
    // with the settings unchanged.
    return plan;
}

class ShotEditProperty : public ::testing::Test {
protected:
    void run(std::uint64_t seed);

    // Where an edit might be aimed: near an edge, or anywhere around the reel.
    double someTime(Random& random, const std::vector<double>& edges, double duration) {
        if (!edges.empty() && random.chance(0.5)) {
            const double jitter = random.pick<double>({0.0, 0.0, 0.03, -0.03, 0.049, 0.1, -0.1, 0.3, -0.3});
            return random.pick(edges) + jitter;
        }
        return random.uniform(-0.5, duration + 0.5);
    }
};

void ShotEditProperty::run(std::uint64_t seed) {
    Random random(seed);
    // One reel in ten is only 0.2 to 1.5 s long, so minShot often leaves no room and splits and
    // moves get refused.
    const double duration = random.chance(0.1) ? random.uniform(0.2, 1.5) : random.uniform(1.5, 120);
    ProjectSettings settings;
    // A drag passes each move's result as the next move's `from`. (A plain pair rather than an
    // optional: GCC 12 misreads the optional as maybe-uninitialised here.)
    bool dragging = false;
    double dragFrom = 0;
    // The previous step's shot list. About 5% of edits aim at one of these shots, which the last
    // edit may have changed or removed.
    std::vector<Shot> staleShots;

    for (int step = 0; step < 400; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", reel " + std::to_string(duration) + " s, step " +
                     std::to_string(step));
        const auto shots = Storyboard::shots(settings, duration);
        const auto edges = Storyboard::boundaries(shots);
        ASSERT_FALSE(shots.empty());
        // Runs before staleShots is overwritten, so a stale pick really comes from the step
        // before.
        const Shot target = random.chance(0.05) && !staleShots.empty() ? random.pick(staleShots) : random.pick(shots);
        staleShots = shots;
        const ProjectSettings before = settings;
        std::ostringstream what;
        // Set only by edits that re-sort and merge the segment lists; checkSegments demands start
        // order only when it is set.
        bool normalized = false;

        // Splits and moves weigh more than joins, so reels grow to many shots and inner edges.
        static const std::vector<int> kEdits{0, 0, 1, 1, 2, 3, 4, 4, 4, 5, 6, 6, 6, 6};
        switch (random.pick(kEdits)) {
            case 0: {
                // Mixes exact scales with ones slightly off them (1.005, 2.0005), so values on
                // both sides of any rounding in setZoom get tried.
                const double scale = random.pick<double>({1.0, 1.005, 1.01, 1.5, 2, 2.0005, 3, random.uniform(1, 4)});
                what << "setZoom " << target.start << ".." << target.end << " x" << scale;
                Storyboard::setZoom(settings, target, scale);
                normalized = true;
                break;
            }
            case 1: {
                const double rate =
                    random.pick<double>({0.1, 0.25, 0.5, 1, 1.0005, 2, 2.0009, 4, random.uniform(0.1, 4)});
                what << "setSpeed " << target.start << ".." << target.end << " rate " << rate;
                Storyboard::setSpeed(settings, target, rate);
                normalized = true;
                break;
            }
            case 2:
                what << "cut " << target.start << ".." << target.end;
                Storyboard::cut(settings, target);
                normalized = true;
                break;
            case 3:
                what << "restore " << target.start << ".." << target.end;
                Storyboard::restore(settings, target);
                normalized = true;
                break;
            case 4: {
                const double at = someTime(random, edges, duration);
                what << "split at " << at;
                // A successful split must keep the split list sorted and make `at` a split. A
                // refused split must leave every field equal to the copy in `before`.
                if (Storyboard::split(settings, at, duration)) {
                    EXPECT_TRUE(std::is_sorted(settings.splits.begin(), settings.splits.end())) << what.str();
                    EXPECT_TRUE(Storyboard::isSplit(settings, at)) << what.str();
                } else {
                    EXPECT_EQ(settings, before) << "refused " << what.str();
                }
                break;
            }
            case 5: {
                what << "join " << target.start << ".." << target.end;
                // A refused join must change nothing. Only a successful join counts as normalizing
                // the lists.
                if (Storyboard::joinWithNext(settings, target, duration))
                    normalized = true;
                else
                    EXPECT_EQ(settings, before) << "refused " << what.str();
                break;
            }
            case 6: {
                const bool outer = random.chance(0.15);
                // During a drag, `from` is the previous move's result. Otherwise 15% of moves take
                // the first or last edge, which moves a trim, and the rest aim through someTime.
                const double from = dragging ? dragFrom
                                    : outer  ? random.pick<double>({edges.front(), edges.back()})
                                             : someTime(random, edges, duration);
                const double to = random.chance(0.5) ? from + random.pick<double>({0.1, -0.1, 0.02, -0.5, 2})
                                                     : random.uniform(-1, duration + 1);
                what << "move " << from << " to " << to;
                // Planned before the call, because moveBoundary changes the settings the plan is
                // read from.
                const MovePlan plan = planMove(settings, from, to, duration);
                const double moved = Storyboard::moveBoundary(settings, from, to, duration);
                if (plan.refused) {
                    // A refused move must return `from` exactly and leave the settings equal to
                    // the copy, and it also ends any drag.
                    EXPECT_EQ(moved, from) << what.str();
                    EXPECT_EQ(settings, before) << "refused " << what.str();
                    dragging = false;
                    break;
                }
                // What a move promises: the clamp, and the trims following the reel's outer edges.
                // It does not re-sort the lists.
                EXPECT_GE(moved, plan.lower) << what.str();
                EXPECT_LE(moved, plan.upper) << what.str();
                const auto after = Storyboard::shots(settings, duration);
                ASSERT_FALSE(after.empty()) << what.str();
                if (plan.index == 0) {
                    EXPECT_EQ(settings.trimStart, moved) << what.str();
                    EXPECT_EQ(after.front().start, moved) << what.str();
                }
                // The last edge sets trimEnd. Within 0.01 s of the reel's end the trim is cleared
                // and the shot list runs to the duration, so on a 10 s reel a move to 9.995 leaves
                // trimEnd unset.
                if (plan.index + 1 == plan.count) {
                    if (moved < duration - 0.01) {
                        EXPECT_EQ(settings.trimEnd, moved) << what.str();
                        EXPECT_EQ(after.back().end, moved) << what.str();
                    } else {
                        EXPECT_FALSE(settings.trimEnd.has_value()) << what.str();
                        EXPECT_EQ(after.back().end, duration) << what.str();
                    }
                }
                // 70% of successful moves continue as a drag, starting the next move from the
                // place where this one landed.
                dragging = random.chance(0.7);
                dragFrom = moved;
                break;
            }
        }
        // Any edit other than a move ends a drag, because the edge being dragged may no longer
        // exist.
        if (!what.str().starts_with("move")) dragging = false;

        SCOPED_TRACE("after " + what.str());
        checkSegments(settings.zooms, "zooms", normalized);
        checkSegments(settings.cuts, "cuts", normalized);
        checkSegments(settings.speeds, "speeds", normalized);
        checkShotList(settings, duration);
        // Stopping at the first failing step keeps the SCOPED_TRACE pointing at the edit that
        // broke an invariant.
        if (HasFailure()) return;
    }
}

TEST_F(ShotEditProperty, RandomEditSequencesKeepTheReelConsistent) {
    // Runs each seed in turn and stops at the first failing one, naming it so the run can be
    // replayed.
    for (std::uint64_t seed : seeds()) {
        run(seed);
        if (HasFailure()) {
            ADD_FAILURE() << "replay with LUMIVID_SHOTS_SEED=" << seed;
            return;
        }
    }
}

// Time equality in which NaN equals NaN, so a damaged value that an edit left alone still compares
// as unchanged.
bool sameTime(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <typename S>
bool sameRanges(const std::vector<S>& a, const std::vector<S>& b) {
    // The four-iterator std::equal also requires equal lengths, so an added or dropped segment
    // counts as a change.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const S& x, const S& y) {
        return x.id == y.id && sameTime(x.start, y.start) && sameTime(x.end, y.end);
    });
}

// Settings equality that counts a non-number as equal to itself: damaged values compare
// unequal under ==, though a refused edit left them alone.
bool untouched(const ProjectSettings& a, const ProjectSettings& b) {
    return sameTime(a.trimStart, b.trimStart) && a.trimEnd.has_value() == b.trimEnd.has_value() &&
           (!a.trimEnd || sameTime(*a.trimEnd, *b.trimEnd)) && sameRanges(a.zooms, b.zooms) &&
           sameRanges(a.cuts, b.cuts) && sameRanges(a.speeds, b.speeds) &&
           std::equal(a.splits.begin(), a.splits.end(), b.splits.begin(), b.splits.end(), sameTime);
}

// Settings as a damaged or hand-edited file may hold them: every edit still terminates, keeps
// its refusals clean, and the shot list stays a tiling of finite times.
TEST(ShotEditRobustness, DamagedSettingsNeverBreakTheEdits) {
    // Mixes NaN, infinities, huge magnitudes, negatives, values just above zero and values around
    // a 10 s reel, so starts and ends can be reversed, non-finite or out of range.
    const std::vector<double> wild{kNaN, kInf, -kInf, 1e300, -1e300, -1, 0, 0.02, 3, 5, 9.99, 12};
    // Durations include zero, a negative, NaN and infinities alongside ordinary lengths.
    const std::vector<double> durations{10, 0, -3, kNaN, kInf, 1e300, 0.04};
    Random random(20240611);
    for (int round = 0; round < 400; ++round) {
        ProjectSettings settings;
        settings.trimStart = random.pick(wild);
        if (random.chance(0.7)) settings.trimEnd = random.pick(wild);
        for (int i = 0; i < 4; ++i) {
            settings.zooms.push_back(zoom(random.pick(wild), random.pick(wild), random.pick(wild)));
            settings.cuts.push_back(cutSegment(random.pick(wild), random.pick(wild)));
            settings.speeds.push_back(speed(random.pick(wild), random.pick(wild), random.pick(wild)));
            settings.splits.push_back(random.pick(wild));
        }
        const double duration = random.pick(durations);
        SCOPED_TRACE("round " + std::to_string(round) + ", duration " + std::to_string(duration));

        const auto shots = Storyboard::shots(settings, duration);
        // Damaged settings may produce no shots at all; the edits then get a default-constructed
        // Shot as their target.
        const Shot target = shots.empty() ? Shot{} : random.pick(shots);
        const double t = random.pick(wild);
        ProjectSettings edited = settings;
        switch (random.index(7)) {
            case 0: Storyboard::setZoom(edited, target, random.pick(wild)); break;
            case 1: Storyboard::setSpeed(edited, target, random.pick(wild)); break;
            case 2: Storyboard::cut(edited, target); break;
            case 3: Storyboard::restore(edited, target); break;
            case 4:
                // Only split and join report a refusal, and a refused one must leave every field
                // untouched, NaNs included.
                if (!Storyboard::split(edited, t, duration)) {
                    EXPECT_TRUE(untouched(edited, settings));
                }
                break;
            case 5:
                if (!Storyboard::joinWithNext(edited, target, duration)) {
                    EXPECT_TRUE(untouched(edited, settings));
                }
                break;
            // The returned time is not checked here; only the shot list afterwards is.
            case 6: Storyboard::moveBoundary(edited, t, random.pick(wild), duration); break;
        }
        const auto after = Storyboard::shots(edited, duration);
        // Whatever happened, every resulting shot must have finite, forward edges, numbering from
        // 1 and no gap after the previous shot.
        for (std::size_t i = 0; i < after.size(); ++i) {
            EXPECT_TRUE(std::isfinite(after[i].start) && std::isfinite(after[i].end));
            EXPECT_LT(after[i].start, after[i].end);
            EXPECT_EQ(after[i].number, static_cast<int>(i) + 1);
            if (i > 0) {
                EXPECT_EQ(after[i].start, after[i - 1].end);
            }
        }
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace lumivid
