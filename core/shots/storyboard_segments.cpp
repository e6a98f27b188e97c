#include "core/shots/storyboard_segments.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace lumivid::Storyboard {

namespace {

// Scales and rates closer than this are the same value.
constexpr double kSameValue = 0.001;

// Sorts by start and joins each segment into the one before it when they meet within the
// tolerance, `same` holds and no user split lies at the seam. Segments that overlap by more than
// the tolerance are left as they are, whatever their values.
template <TimeSegment S, typename Same>
std::vector<S> merge(const std::vector<S>& list, Same same, const std::vector<double>& splits) {
    // Slivers go before sorting: they never take part in a join, and dropping them first also
    // drops every segment with an edge that is not a number, which would break the sort's order.
    // Written as "not at least" so a length that is not a number counts as a sliver.
    std::vector<S> sorted;
    sorted.reserve(list.size());
    std::copy_if(list.begin(), list.end(), std::back_inserter(sorted),
                 [](const S& s) { return s.end - s.start >= tolerance; });
    std::stable_sort(sorted.begin(), sorted.end(), [](const S& x, const S& y) { return x.start < y.start; });

    std::vector<S> result;
    result.reserve(sorted.size());
    for (const S& segment : sorted) {
        if (!result.empty()) {
            S& last = result.back();
            if (std::abs(last.end - segment.start) < tolerance && same(last, segment) &&
                !isSplit(splits, segment.start)) {
                last.end = std::max(last.end, segment.end);
                continue;
            }
        }
        result.push_back(segment);
    }
    return result;
}

}  // namespace

void normalize(ProjectSettings& settings) {
    // Looked up for every seam: sorted once, so a reel of thousands of splits and segments is
    // not a pass over every split per segment.
    const std::vector<double> splits = sortedSplits(settings);
    settings.zooms = merge(
        settings.zooms,
        [](const ZoomSegment& x, const ZoomSegment& y) { return std::abs(x.scale - y.scale) < kSameValue; }, splits);
    settings.speeds = merge(
        settings.speeds,
        [](const SpeedSegment& x, const SpeedSegment& y) { return std::abs(x.rate - y.rate) < kSameValue; }, splits);
    settings.cuts = merge(
        settings.cuts, [](const CutSegment&, const CutSegment&) { return true; }, splits);
}

}  // namespace lumivid::Storyboard
