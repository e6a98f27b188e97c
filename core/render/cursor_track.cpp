/*
 * Builds the smoothed pointer grid once from logged rows. Usable rows are sorted by time, and each
 * grid step is split into sub-steps; each sub-step's target is interpolated between the rows
 * bracketing its time and drives a damped spring, or is taken as is when smoothing is off.
 * position() blends the two nearest grid entries.
 */
#include "core/render/cursor_track.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumivid {

namespace {

// Each 1/120 s grid step is integrated in four sub-steps of 1/480 s, which keeps the spring stable
// up to maxOmega.
constexpr int kSubSteps = 4;
constexpr double kSubStepsPerSecond = CursorTrack::rate * kSubSteps;
constexpr double kSubStepSeconds = 1.0 / kSubStepsPerSecond;

struct Sample {
    double t = 0;
    double x = 0;
    double y = 0;
};

}  // namespace

CursorTrack::CursorTrack(std::vector<double> xs, std::vector<double> ys) : xs_(std::move(xs)), ys_(std::move(ys)) {}

std::optional<CursorTrack> CursorTrack::make(const EventRows& raw, double durationSeconds, double omega) {
    std::vector<Sample> rows;
    rows.reserve(raw.size());
    for (const EventRows::Row row : raw) {
        if (row.size() < 3) continue;
        // A time that is not a number cannot be ordered, and a non-finite position would
        // poison the spring for the rest of the track.
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]) || !std::isfinite(row[2])) continue;
        rows.push_back({row[0], row[1], row[2]});
    }
    // Stable, so rows with equal times keep their logged order.
    std::stable_sort(rows.begin(), rows.end(), [](const Sample& a, const Sample& b) { return a.t < b.t; });
    if (rows.empty() || !(durationSeconds > 0)) return std::nullopt;

    const double covered = std::min(durationSeconds, maxDurationSeconds);
    // Two extra entries so the grid reaches past the covered time; for example, 1.0 s gives
    // floor(120) + 2 = 122 entries.
    const std::size_t n = static_cast<std::size_t>(std::floor(covered * rate)) + 2;
    std::vector<double> xs(n);
    std::vector<double> ys(n);

    const bool smooth = omega > 0 && omega <= maxOmega;
    const double w2 = omega * omega;
    double px = rows.front().x;
    double py = rows.front().y;
    double vx = 0;
    double vy = 0;
    // Sub-step times only grow, so j only moves forward and the whole walk over the rows is
    // linear.
    std::size_t j = 0;

    for (std::size_t i = 0; i < n; ++i) {
        for (int s = 0; s < kSubSteps; ++s) {
            const double tau = static_cast<double>(i) / rate + static_cast<double>(s) / kSubStepsPerSecond;
            while (j + 1 < rows.size() && rows[j + 1].t <= tau) ++j;

            double tx = rows[j].x;
            double ty = rows[j].y;
            // Before the first row's time, or after the last row, the target holds that row's
            // position.
            if (j + 1 < rows.size() && rows[j].t <= tau) {
                const double span = rows[j + 1].t - rows[j].t;
                // Rows with equal times give a zero span; the target then takes the earlier row as
                // is.
                const double f = span > 0 ? (tau - rows[j].t) / span : 0.0;
                tx += f * (rows[j + 1].x - rows[j].x);
                ty += f * (rows[j + 1].y - rows[j].y);
            }

            if (smooth) {
                // Semi-implicit Euler: the position moves with the velocity just updated.
                vx += kSubStepSeconds * (w2 * (tx - px) - 2 * omega * vx);
                vy += kSubStepSeconds * (w2 * (ty - py) - 2 * omega * vy);
                px += kSubStepSeconds * vx;
                py += kSubStepSeconds * vy;
            } else {
                px = tx;
                py = ty;
            }
        }
        xs[i] = px;
        ys[i] = py;
    }
    return CursorTrack(std::move(xs), std::move(ys));
}

QPointF CursorTrack::position(double t) const {
    double u = rate * t;
    if (!(u > 0)) u = 0;  // also a time that is not a number
    // Never underflows: make() always builds at least two entries.
    const std::size_t last = xs_.size() - 1;
    // Compared as doubles first: a huge or infinite time must not be cast to an integer.
    if (u >= static_cast<double>(last)) return {xs_[last], ys_[last]};
    const auto i0 = static_cast<std::size_t>(u);
    const std::size_t i1 = std::min(i0 + 1, last);
    // For example, t = 0.02 s gives u = 2.4, so the result is entry 2 moved 0.4 of the way toward
    // entry 3.
    const double f = u - static_cast<double>(i0);
    return {xs_[i0] + f * (xs_[i1] - xs_[i0]), ys_[i0] + f * (ys_[i1] - ys_[i0])};
}

}  // namespace lumivid
