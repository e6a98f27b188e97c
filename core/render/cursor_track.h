#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QPointF>

#include "core/model/event_rows.h"

namespace lumivid {

// The logged pointer path resampled on a fixed 120 Hz grid and passed through a critically
// damped spring, so a drawn pointer glides instead of jittering like the hand that moved it.
// All the work happens once, in make(); position() is a constant-time look-up.
// Immutable after construction and safe to read from any number of threads.
class CursorTrack final {
public:
    static constexpr double rate = 120.0;  // grid samples per second
    // However long a recording claims to be, a track never covers more than this: a hand-edited
    // time of 1e9 s must not become a request for terabytes. Past the end the last point holds.
    static constexpr double maxDurationSeconds = 6.0 * 3600.0;
    // Above this angular frequency the spring would settle within a grid step anyway, and the
    // step-by-step integration stops being stable; such tracks follow the path directly.
    static constexpr double maxOmega = 240.0;

    // `raw` holds pointer rows [t, x, y] (source seconds, fractions of the recorded frame from its
    // top-left corner) in any order; values after the third are ignored, shorter rows and rows
    // with a value that is not finite are skipped. `durationSeconds` is the length to cover,
    // `omega` the spring's angular frequency in radians per second (≤ 0: no smoothing).
    // Gives no track when no row is usable or the duration is not greater than 0.
    static std::optional<CursorTrack> make(const EventRows& raw, double durationSeconds, double omega);

    // Smoothed pointer at source time `t`, normalised with a top-left origin. Times before 0
    // (or not a number) read the first entry, times past the grid the last.
    QPointF position(double t) const;

    // Number of grid entries.
    std::size_t size() const { return xs_.size(); }

private:
    CursorTrack(std::vector<double> xs, std::vector<double> ys);

    std::vector<double> xs_;
    std::vector<double> ys_;
};

}  // namespace lumivid
