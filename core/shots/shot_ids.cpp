#include "core/shots/shot_ids.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

using Pairing = std::vector<std::optional<std::size_t>>;

// Overlaps are compared in whole microseconds: two halves of one range differ in the last bits
// of a double, and such a tie must go to the earlier shot rather than to rounding.
constexpr double kOverlapSteps = 1e6;

// The positions of the shots that have no partner yet, in time order.
std::vector<std::size_t> unpaired(std::size_t count, const std::vector<bool>& paired) {
    std::vector<std::size_t> result;
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!paired[i]) result.push_back(i);
    return result;
}

// A shot that starts where an old one started goes on from it, whatever happened to its end:
// the shot before a moved edge, the first half of a split, a joined shot, a new look, a later
// trim. One walk along both lists. Starts within one list are at least the tolerance apart, yet
// a start that moved a little can land near two old ones: each waits for the nearer partner, so
// a shot whose start did not move is never robbed of its old self.
void pairByStart(const std::vector<Shot>& before, const std::vector<Shot>& after, std::vector<bool>& beforePaired,
                 Pairing& pairing) {
    const auto gap = [&](std::size_t i, std::size_t j) { return std::abs(before[i].start - after[j].start); };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size() && j < after.size()) {
        const double d = gap(i, j);
        if (d < Storyboard::tolerance) {
            if (i + 1 < before.size() && gap(i + 1, j) < d) {
                ++i;
            } else if (j + 1 < after.size() && gap(i, j + 1) < d) {
                ++j;
            } else {
                pairing[j] = i;
                beforePaired[i] = true;
                ++i;
                ++j;
            }
        } else if (before[i].start < after[j].start) {
            ++i;
        } else {
            // Also the way on past a start that is not a number, so the walk always ends.
            ++j;
        }
    }
}

struct Overlap {
    double steps = 0;  // the overlap in whole microseconds, as a double so no size overflows
    std::size_t after = 0;
    std::size_t before = 0;
};

// What is still unpaired goes by the greatest overlap: after an edit that is the shot after a
// moved edge or the first shot after a start trim, each with just one old shot it can be;
// after an undo or new automatic zooms, whatever is left. Within each list the shots do not
// overlap, so one walk finds every overlapping pair (fewer than the two lists hold together) and
// a sort orders them; taking them greedily in that order uses each shot once.
void pairByOverlap(const std::vector<Shot>& before, const std::vector<Shot>& after, std::vector<bool>& beforePaired,
                   Pairing& pairing) {
    const std::vector<std::size_t> olds = unpaired(before.size(), beforePaired);
    std::vector<bool> afterPaired(after.size());
    for (std::size_t j = 0; j < after.size(); ++j) afterPaired[j] = pairing[j].has_value();
    const std::vector<std::size_t> news = unpaired(after.size(), afterPaired);

    std::vector<Overlap> overlaps;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < olds.size() && j < news.size()) {
        const Shot& old = before[olds[i]];
        const Shot& now = after[news[j]];
        const double shared = std::min(old.end, now.end) - std::max(old.start, now.start);
        // A shared edge is no overlap; a range that is not a number shares nothing.
        if (shared > 0) {
            const double steps = std::round(shared * kOverlapSteps);
            if (steps > 0) overlaps.push_back({steps, news[j], olds[i]});
        }
        if (old.end < now.end)
            ++i;
        else
            ++j;
    }
    // Greatest first; of equals the earlier new shot, then the earlier old one.
    std::sort(overlaps.begin(), overlaps.end(), [](const Overlap& x, const Overlap& y) {
        if (x.steps != y.steps) return x.steps > y.steps;
        if (x.after != y.after) return x.after < y.after;
        return x.before < y.before;
    });
    for (const Overlap& o : overlaps) {
        if (pairing[o.after] || beforePaired[o.before]) continue;
        pairing[o.after] = o.before;
        beforePaired[o.before] = true;
    }
}

}  // namespace

std::vector<std::optional<std::size_t>> ShotIds::pair(const std::vector<Shot>& before, const std::vector<Shot>& after) {
    Pairing pairing(after.size());
    std::vector<bool> beforePaired(before.size());
    pairByStart(before, after, beforePaired, pairing);
    pairByOverlap(before, after, beforePaired, pairing);
    return pairing;
}

std::vector<std::uint64_t> ShotIds::carry(const std::vector<Shot>& before, const std::vector<Shot>& after) {
    const Pairing pairing = pair(before, after);
    std::vector<std::uint64_t> keys(after.size());
    for (std::size_t j = 0; j < after.size(); ++j) {
        const std::uint64_t old = pairing[j] ? before[*pairing[j]].key : 0;
        keys[j] = old != 0 ? old : next_++;
    }
    return keys;
}

std::vector<Shot> ShotIds::keyed(std::vector<Shot> list) {
    const std::vector<std::uint64_t> keys = carry(current_, list);
    for (std::size_t j = 0; j < list.size(); ++j) list[j].key = keys[j];
    current_ = list;
    return list;
}

}  // namespace lumivid
