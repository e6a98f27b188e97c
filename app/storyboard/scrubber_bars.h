#pragma once

#include <QSizeF>

#include <optional>
#include <vector>

#include "core/model/project_settings.h"

class QPainter;

namespace lumivid {

struct ScrubberScene;

// What the scrubber's track shows of a reel: its zoom, speed and cut segments and its trims.
// Kept apart from the rest of the settings so the track is drawn again only when one of them
// changes, not at every step of a padding slider.
struct TrackBars {
    std::vector<ZoomSegment> zooms;
    std::vector<SpeedSegment> speeds;
    std::vector<CutSegment> cuts;
    std::vector<double> splits;  // not drawn, but they move the shot edges
    double trimStart = 0;
    std::optional<double> trimEnd;

    static TrackBars of(const ProjectSettings& settings);
    bool operator==(const TrackBars&) const = default;
};

namespace ScrubberBars {

// Draws the track of `scene` into `size` with its top-left corner at the painter's origin: the
// ground, the zooms, the speed bars, the cuts with their hatching, then the trimmed ends shaded.
void draw(QPainter& painter, QSizeF size, double pointsPerSecond, const ScrubberScene& scene, double durationSeconds);

}  // namespace ScrubberBars

}  // namespace lumivid
