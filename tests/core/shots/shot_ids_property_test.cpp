#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/model/auto_zoom.h"
#include "core/shots/shot_ids.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"
#include "shot_fixtures.h"

// Random edit sequences with the keys carried after every step, checking what the keys promise
// whatever the edit. Each run is seeded; LUMIVID_SHOT_KEYS_SEED=<n> replays one seed.

namespace lumivid {
namespace {

using namespace test;

using KeyDice = test::Dice;

std::vector<std::uint64_t> keySeeds() { return test::seedsOrFrom("LUMIVID_SHOT_KEYS_SEED", 40, 104729); }

std::vector<std::uint64_t> keyList(const std::vector<Shot>& shots) {
    std::vector<std::uint64_t> keys;
    for (const Shot& s : shots) keys.push_back(s.key);
    return keys;
}

// What an edit promises of the keys beyond what every edit does.
enum class KeyPromise {
    none,        // trims set by hand, undo, automatic zooms: only the general rules
    noneNew,     // a look or a join: no new card; with as many shots as before, every card stays
    sameCards,   // an accepted edge move: no new card; with as many shots as before, every card stays
    splitAfter,  // a split: the shots before, with one new card right after the split one
};

// What holds after every edit: keys unique and set, a key that went never back, a shot with the
// range it had keeps its card, and carried cards never change places.
void checkEveryEdit(const std::vector<Shot>& before, const std::vector<Shot>& after,
                    std::set<std::uint64_t>& everGiven) {
    std::map<std::uint64_t, std::size_t> placeBefore;
    std::map<std::pair<double, double>, std::uint64_t> keyOfRange;
    for (std::size_t i = 0; i < before.size(); ++i) {
        placeBefore[before[i].key] = i;
        keyOfRange[{before[i].start, before[i].end}] = before[i].key;
    }
    std::set<std::uint64_t> inList;
    std::optional<std::size_t> lastPlace;
    for (const Shot& s : after) {
        SCOPED_TRACE("shot " + std::to_string(s.number));
        EXPECT_NE(s.key, 0u);
        EXPECT_TRUE(inList.insert(s.key).second) << "key " << s.key << " twice";
        const auto carried = placeBefore.find(s.key);
        if (carried == placeBefore.end()) {
            EXPECT_FALSE(everGiven.contains(s.key)) << "key " << s.key << " came back";
        } else {
            if (lastPlace) {
                EXPECT_GT(carried->second, *lastPlace) << "cards swapped places";
            }
            lastPlace = carried->second;
        }
        if (const auto same = keyOfRange.find({s.start, s.end}); same != keyOfRange.end()) {
            EXPECT_EQ(s.key, same->second) << "unchanged range " << s.start << ".." << s.end;
        }
    }
    everGiven.insert(inList.begin(), inList.end());
}

void checkPromise(KeyPromise promise, std::uint64_t splitKey, const std::vector<Shot>& before,
                  const std::vector<Shot>& after) {
    const std::vector<std::uint64_t> old = keyList(before);
    const std::vector<std::uint64_t> now = keyList(after);
    switch (promise) {
        case KeyPromise::none: return;
        case KeyPromise::noneNew:
        case KeyPromise::sameCards:
            for (std::uint64_t key : now) {
                EXPECT_NE(std::find(old.begin(), old.end(), key), old.end()) << "new card " << key;
            }
            if (now.size() == old.size()) {
                EXPECT_EQ(now, old);
            }
            return;
        case KeyPromise::splitAfter: {
            ASSERT_EQ(now.size(), old.size() + 1);
            const auto split = std::find(old.begin(), old.end(), splitKey);
            ASSERT_NE(split, old.end());
            const auto place = static_cast<std::size_t>(split - old.begin()) + 1;
            EXPECT_EQ(std::find(old.begin(), old.end(), now[place]), old.end()) << "the second half is a new card";
            std::vector<std::uint64_t> without = now;
            without.erase(without.begin() + static_cast<std::ptrdiff_t>(place));
            EXPECT_EQ(without, old);
            return;
        }
    }
}

void runKeyedEdits(std::uint64_t seed) {
    KeyDice dice(seed);
    const double duration = dice.uniform(2, 60);
    ProjectSettings settings;
    std::vector<ProjectSettings> history;
    ShotIds ids;
    std::vector<Shot> shots = ids.keyed(Storyboard::shots(settings, duration));
    std::set<std::uint64_t> everGiven;
    checkEveryEdit({}, shots, everGiven);
    // A drag passes each move's result on as the next move's edge, as the storyboard does.
    bool dragging = false;
    double dragFrom = 0;

    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", reel " + std::to_string(duration) + " s, step " +
                     std::to_string(step));
        ASSERT_FALSE(shots.empty());
        history.push_back(settings);
        const Shot target = dice.pick(shots);
        const std::vector<double> edges = Storyboard::boundaries(shots);
        const auto someTime = [&] {
            if (dice.chance(0.5)) return dice.pick(edges) + dice.pick<double>({0.0, 0.03, -0.03, 0.3, -0.3, 1, -1});
            return dice.uniform(-0.5, duration + 0.5);
        };
        KeyPromise promise = KeyPromise::none;
        std::uint64_t splitKey = 0;
        std::ostringstream what;

        // Moves and splits weigh most, so reels grow many shots and drags run long.
        static const std::vector<int> kKeyEdits{0, 1, 2, 3, 4, 4, 4, 5, 6, 6, 6, 6, 6, 7, 8, 9};
        const int edit = dice.pick(kKeyEdits);
        switch (edit) {
            case 0:
                what << "zoom " << target.start;
                Storyboard::setZoom(settings, target, dice.pick<double>({1.0, 1.5, 2.0, 3.0}));
                promise = KeyPromise::noneNew;
                break;
            case 1:
                what << "speed " << target.start;
                Storyboard::setSpeed(settings, target, dice.pick<double>({0.5, 1.0, 2.0, 4.0}));
                promise = KeyPromise::noneNew;
                break;
            case 2:
                what << "cut " << target.start;
                Storyboard::cut(settings, target);
                promise = KeyPromise::noneNew;
                break;
            case 3:
                what << "restore " << target.start;
                Storyboard::restore(settings, target);
                promise = KeyPromise::noneNew;
                break;
            case 4: {
                const double at = someTime();
                what << "split at " << at;
                const std::optional<Shot> holder = Storyboard::shot(at, shots);
                if (Storyboard::split(settings, at, duration)) {
                    promise = KeyPromise::splitAfter;
                    splitKey = holder ? holder->key : 0;
                }
                break;
            }
            case 5:
                what << "join " << target.start;
                Storyboard::joinWithNext(settings, target, duration);
                promise = KeyPromise::noneNew;
                break;
            case 6: {
                const double from = dragging ? dragFrom : someTime();
                const double to = dice.chance(0.7) ? from + dice.pick<double>({0.02, -0.02, 0.1, -0.1, 0.5, -0.5})
                                                   : dice.uniform(-1, duration + 1);
                what << "move " << from << " to " << to;
                const double moved = Storyboard::moveBoundary(settings, from, to, duration);
                // The outer edges may grow the kept range, which brings new shots in.
                const bool outer = !edges.empty() && (std::abs(from - edges.front()) < Storyboard::tolerance ||
                                                      std::abs(from - edges.back()) < Storyboard::tolerance);
                if (!outer) promise = KeyPromise::sameCards;
                dragging = moved != from && dice.chance(0.8);
                dragFrom = moved;
                break;
            }
            case 7: {
                const double end = settings.trimEnd.value_or(duration);
                what << "trim start";
                settings.trimStart = dice.uniform(0, std::max(0.0, end - 0.5));
                break;
            }
            case 8:
                what << "trim end";
                if (dice.chance(0.2))
                    settings.trimEnd.reset();
                else
                    settings.trimEnd = dice.uniform(std::min(settings.trimStart + 0.5, duration), duration);
                break;
            case 9:
                if (dice.chance(0.5)) {
                    what << "undo";
                    settings = history[dice.index(history.size())];
                } else {
                    what << "automatic zooms";
                    std::vector<RecordingEvents::Row> clicks;
                    for (std::size_t i = dice.index(6); i > 0; --i)
                        clicks.push_back({dice.uniform(0, duration), 0.5, 0.5});
                    settings.zooms = AutoZoom::segments(clicks, duration, 2.0);
                }
                break;
        }
        if (edit != 6) dragging = false;

        SCOPED_TRACE("after " + what.str());
        const std::vector<Shot> next = ids.keyed(Storyboard::shots(settings, duration));
        checkEveryEdit(shots, next, everGiven);
        checkPromise(promise, splitKey, shots, next);
        EXPECT_EQ(ids.current(), next);
        if (::testing::Test::HasFailure()) return;
        shots = next;
    }
}

TEST(ShotIdsProperty, RandomEditsKeepKeysUniqueLastingAndNeverReused) {
    for (std::uint64_t seed : keySeeds()) {
        runKeyedEdits(seed);
        if (::testing::Test::HasFailure()) {
            ADD_FAILURE() << "replay with LUMIVID_SHOT_KEYS_SEED=" << seed;
            return;
        }
    }
}

// Shots tiling lo..hi, cut at up to `cuts` random times (none closer than the tolerance).
Shot spanning(double start, double end) {
    Shot s;
    s.start = start;
    s.end = end;
    return s;
}

std::vector<Shot> randomTiling(KeyDice& dice, double lo, double hi, std::size_t cuts) {
    std::vector<double> times;
    for (std::size_t i = 0; i < cuts; ++i) times.push_back(dice.uniform(lo, hi));
    std::sort(times.begin(), times.end());
    std::vector<Shot> list;
    double start = lo;
    for (double t : times) {
        if (t - start < Storyboard::tolerance || hi - t < Storyboard::tolerance) continue;
        list.push_back(spanning(start, t));
        start = t;
    }
    if (hi - start >= Storyboard::tolerance) list.push_back(spanning(start, hi));
    return list;
}

// The pairing on its own, over lists far longer than a reel has, with edges anywhere: a run of
// the old shots survives, with new shots all around it. Each old shot is used at most once, each
// surviving shot goes on from its old self, and paired shots keep their order.
TEST(ShotIdsProperty, PairingOfUnrelatedListsUsesEachOldShotOnce) {
    KeyDice dice(991);
    constexpr double kLong = 1000;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::vector<Shot> before = randomTiling(dice, 0, kLong, dice.index(600));
        const std::size_t from = dice.index(before.size());
        const std::size_t to = std::min(before.size(), from + dice.index(20) + 1);
        std::vector<Shot> after = randomTiling(dice, 0, before[from].start, dice.index(300));
        after.insert(after.end(), before.begin() + static_cast<std::ptrdiff_t>(from),
                     before.begin() + static_cast<std::ptrdiff_t>(to));
        const std::vector<Shot> tail = randomTiling(dice, before[to - 1].end, kLong, dice.index(300));
        after.insert(after.end(), tail.begin(), tail.end());

        const auto pairing = ShotIds::pair(before, after);
        ASSERT_EQ(pairing.size(), after.size());
        std::set<std::size_t> used;
        std::optional<std::size_t> last;
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (!pairing[j]) continue;
            EXPECT_TRUE(used.insert(*pairing[j]).second) << "old shot " << *pairing[j] << " twice";
            if (last) {
                EXPECT_GT(*pairing[j], *last) << "pairs cross at new shot " << j;
            }
            last = pairing[j];
        }
        for (std::size_t i = from; i < to; ++i) {
            const auto j = static_cast<std::size_t>(
                std::find_if(after.begin(), after.end(), [&](const Shot& s) { return s.start == before[i].start; }) -
                after.begin());
            ASSERT_LT(j, after.size());
            EXPECT_EQ(pairing[j], i) << "unchanged shot " << i;
        }
        if (::testing::Test::HasFailure()) return;
    }
}

}  // namespace
}  // namespace lumivid
