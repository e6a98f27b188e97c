/*
 * Builds the lookup tables behind ZoomIndex. Both sorted copies of the segments are used by
 * firstTouching to find each segment's touching neighbour before and after, which fixes its held
 * end. Then starts are laid out in ascending order with a running maximum of held ends, so
 * eachNear can binary-search the start and walk back.
 */
#include "core/render/zoom_index.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace lumivid {

namespace {

// Of the segments whose `edge` lies near `time` (sorted by that edge in `byEdge`), the first in
// list order other than `self` that touches it; the search is widened past the touching
// distance and the exact test decides.
std::size_t firstTouching(const std::vector<ZoomSegment>& zooms, const std::vector<std::size_t>& byEdge,
                          const std::vector<double>& edges, std::size_t self, double time, std::size_t none) {
    const auto from = std::lower_bound(edges.begin(), edges.end(), time - 2 * ZoomIndex::kTouchSeconds);
    std::size_t found = none;
    for (auto it = from; it != edges.end() && *it <= time + 2 * ZoomIndex::kTouchSeconds; ++it) {
        const std::size_t other = byEdge[static_cast<std::size_t>(it - edges.begin())];
        // Segments sharing this one's id are skipped along with itself, and the distance test is
        // strict.
        if (zooms[other].id == zooms[self].id || !(std::abs(*it - time) < ZoomIndex::kTouchSeconds)) continue;
        // byEdge is ordered by edge, not by index, so the minimum picks the first in list order.
        // `none` is the largest size_t, so it loses to any real index.
        found = std::min(found, other);
    }
    return found;
}

// Segment indices sorted by `edge`, and the edges in that order.
template <typename Edge>
std::pair<std::vector<std::size_t>, std::vector<double>> sortedBy(const std::vector<ZoomSegment>& zooms, Edge edge) {
    std::vector<std::size_t> order(zooms.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // A stable sort keeps list order among equal edges.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return edge(zooms[a]) < edge(zooms[b]); });
    std::vector<double> edges;
    edges.reserve(order.size());
    for (const std::size_t i : order) edges.push_back(edge(zooms[i]));
    return {std::move(order), std::move(edges)};
}

}  // namespace

ZoomIndex::ZoomIndex(const std::vector<ZoomSegment>& zooms) : zooms_(&zooms) {
    const std::size_t n = zooms.size();
    const auto [byEnd, ends] = sortedBy(zooms, [](const ZoomSegment& z) { return z.end; });
    const auto [byStart, starts] = sortedBy(zooms, [](const ZoomSegment& z) { return z.start; });
    previous_.resize(n);
    next_.resize(n);
    heldEnd_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        previous_[i] = firstTouching(zooms, byEnd, ends, i, zooms[i].start, kNone);
        next_[i] = firstTouching(zooms, byStart, starts, i, zooms[i].end, kNone);
        const ZoomSegment* after = next(i);
        // For example, end 3.0 with the next start at 3.04 holds to 3.04; an overlapping next
        // start keeps 3.0.
        heldEnd_[i] = after && after->start > zooms[i].end ? after->start : zooms[i].end;
    }

    order_ = byStart;
    lowers_.reserve(n);
    reach_.reserve(n);
    double reach = -INFINITY;
    for (const std::size_t i : order_) {
        lowers_.push_back(zooms[i].start - kEdgeTolerance);
        // A running maximum, so reach_ never decreases and eachNear can stop at the first entry
        // below t.
        reach = std::max(reach, heldEnd_[i] + kEdgeTolerance);
        reach_.push_back(reach);
    }
}

std::size_t ZoomIndex::firstLowerAfter(double t) const {
    // The count of lowers at or below t.
    return static_cast<std::size_t>(std::upper_bound(lowers_.begin(), lowers_.end(), t) - lowers_.begin());
}

}  // namespace lumivid
