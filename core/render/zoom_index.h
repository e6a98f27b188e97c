#pragma once

#include <cstddef>
#include <vector>

#include "core/model/segments.h"

namespace lumivid {

// The zoom segments of one look, arranged once so that a frame finds the few segments that
// reach its time, and each one's neighbours, without walking the whole list: a long recording
// clicked all through has a segment for every burst of clicks.
class ZoomIndex {
public:
    // A segment takes part this far outside its range, where its envelope is still 0.
    static constexpr double kEdgeTolerance = 0.01;
    // Segments whose edges are this close form one continuous zoom.
    static constexpr double kTouchSeconds = 0.05;

    ZoomIndex() = default;
    // `zooms` must outlive the index and have finite times.
    explicit ZoomIndex(const std::vector<ZoomSegment>& zooms);

    // The first segment in list order, other than segment `i`, whose end touches its start
    // (previous) or whose start touches its end (next); null when there is none.
    const ZoomSegment* previous(std::size_t i) const { return at(previous_[i]); }
    const ZoomSegment* next(std::size_t i) const { return at(next_[i]); }
    // Where segment `i`'s own time ends. Touching segments may leave a gap of up to
    // kTouchSeconds between them; the earlier one holds the hand-over through it, so one
    // continuous zoom never drops to the full view for a frame or two in the middle.
    double heldEnd(std::size_t i) const { return heldEnd_[i]; }

    // Calls `visit(i)` for every segment that may take part at `t`: each one whose range from
    // kEdgeTolerance before its start to kEdgeTolerance after its held end holds `t`, and
    // perhaps a few more, in no particular order.
    template <typename Visit>
    void eachNear(double t, Visit&& visit) const {
        std::size_t k = firstLowerAfter(t);
        while (k > 0 && reach_[k - 1] >= t) {
            --k;
            visit(order_[k]);
        }
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const ZoomSegment* at(std::size_t i) const { return i == kNone ? nullptr : &(*zooms_)[i]; }
    std::size_t firstLowerAfter(double t) const;

    const std::vector<ZoomSegment>* zooms_ = nullptr;
    std::vector<std::size_t> previous_;
    std::vector<std::size_t> next_;
    std::vector<double> heldEnd_;
    std::vector<std::size_t> order_;  // segments by start
    std::vector<double> lowers_;      // their starts less the tolerance, ascending
    std::vector<double> reach_;       // the latest held end plus the tolerance among the first k + 1
};

}  // namespace lumivid
