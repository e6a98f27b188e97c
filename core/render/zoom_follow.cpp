// The virtual camera: how far it zooms and where it looks at each source time.
#include <algorithm>
#include <cmath>

#include "core/render/frame_renderer.h"

namespace lumivid {

namespace {

constexpr double kEdgeTolerance = ZoomIndex::kEdgeTolerance;
constexpr double kMaxRampSeconds = 0.7;
constexpr double kMaxHandOverHalf = 0.35;
constexpr double kUnzoomed = 1.0001;
// The pointer stays inside this share of the visible width and height.
constexpr double kPointerBand = 0.62;

double smootherstep(double x) {
    if (!(x > 0)) x = 0;  // also a value that is not a number
    if (x > 1) x = 1;
    return x * x * x * (x * (6 * x - 15) + 10);
}

}  // namespace

ZoomState FrameRenderer::zoom(double t) const {
    double best = 1;
    // The largest scale of the segments that take part, so their order does not matter.
    zoomIndex_.eachNear(t, [&](std::size_t i) {
        const ZoomSegment& z = look_.zooms[i];
        const double a = z.start;
        const double b = z.end;
        const ZoomSegment* prev = zoomIndex_.previous(i);
        const ZoomSegment* next = zoomIndex_.next(i);
        const bool gapBefore = prev && prev->end < a;
        const bool gapAfter = next && next->start > b;
        const double until = gapAfter ? zoomIndex_.heldEnd(i) : b + kEdgeTolerance;
        if (!(a - kEdgeTolerance < t && t < until)) return;

        const double ramp = std::min((b - a) / 2, kMaxRampSeconds);
        double e = 1;
        if (!prev && t < a + ramp)
            e = smootherstep((t - a) / ramp);
        else if (!next && t > b - ramp)
            e = smootherstep((b - t) / ramp);

        // Across a gap the hand-over stands still at its midpoint, the value both segments
        // reach at their own edge, so the scale runs on without a step.
        const double h = std::min((b - a) / 2, kMaxHandOverHalf);
        double s = z.scale;
        if (prev && t < a + h) {
            const double u = gapBefore ? std::max(t, a) : t;
            s = prev->scale + (z.scale - prev->scale) * smootherstep((u - (a - h)) / (2 * h));
        } else if (next && t > b - h) {
            const double u = gapAfter ? std::min(t, b) : t;
            s = z.scale + (next->scale - z.scale) * smootherstep((u - (b - h)) / (2 * h));
        }
        best = std::max(best, 1 + e * (s - 1));
    });

    if (best <= kUnzoomed) return {best, QPointF(0.5, 0.5)};

    QPointF c;
    if (look_.followCursor && camera_) {
        c = camera_->position(t);
        if (cursor_) {
            // The camera glides, but never so far behind that the pointer leaves the middle.
            const QPointF p = cursor_->position(t);
            const double dz = kPointerBand * 0.5 / best;
            c.setX(std::min(std::max(c.x(), p.x() - dz), p.x() + dz));
            c.setY(std::min(std::max(c.y(), p.y() - dz), p.y() + dz));
        }
    } else {
        c = staticCenter(t);
    }
    const double hw = 0.5 / best;
    c.setX(std::min(std::max(c.x(), hw), 1 - hw));
    c.setY(std::min(std::max(c.y(), hw), 1 - hw));
    return {best, c};
}

std::vector<std::optional<QPointF>> FrameRenderer::clickCentres() const {
    std::vector<std::optional<QPointF>> centres;
    centres.reserve(look_.zooms.size());
    for (const auto& z : look_.zooms) {
        double sx = 0;
        double sy = 0;
        std::size_t count = 0;
        for (auto it = clicksFrom(z.start); it != clicks_.end() && it->t <= z.end; ++it) {
            sx += it->pt.x();
            sy += it->pt.y();
            ++count;
        }
        const auto n = static_cast<double>(count);
        centres.push_back(count > 0 ? std::optional<QPointF>(QPointF(sx / n, sy / n)) : std::nullopt);
    }
    return centres;
}

QPointF FrameRenderer::staticCenter(double t) const {
    // The first segment in list order that holds t frames it.
    std::optional<std::size_t> first;
    zoomIndex_.eachNear(t, [&](std::size_t i) {
        const ZoomSegment& z = look_.zooms[i];
        if (!(z.start - kEdgeTolerance <= t && t <= zoomIndex_.heldEnd(i) + kEdgeTolerance)) return;
        if (!first || i < *first) first = i;
    });
    if (!first) return {0.5, 0.5};
    if (framedClicks_[*first]) return *framedClicks_[*first];
    const ZoomSegment& z = look_.zooms[*first];
    if (cursor_) return cursor_->position((z.start + z.end) / 2);
    return {0.5, 0.5};
}

}  // namespace lumivid
