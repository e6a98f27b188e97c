#pragma once

#include <QSizeF>
#include <QString>

#include <vector>

class QPainter;

namespace lumivid {

// The time ruler along the top of the scrubber: a labelled tick at every step, a short tick
// halfway between, in one pass over the recording's length.
struct RulerMark {
    enum class Kind { major, minor };

    double x = 0;  // from the left edge of the time axis
    Kind kind = Kind::major;
    QString label;  // empty when the mark carries none
};

namespace ScrubberTicks {

// Seconds between two major ticks at `pointsPerSecond`: the shortest step that leaves a label
// room to be read, else twenty minutes.
double step(double pointsPerSecond);

// The marks of a ruler `width` wide over a recording of `durationSeconds`, left to right.
std::vector<RulerMark> marks(double width, double pointsPerSecond, double durationSeconds);

// Draws the ruler into `size` with its top-left corner at the painter's origin.
void draw(QPainter& painter, QSizeF size, double pointsPerSecond, double durationSeconds);

}  // namespace ScrubberTicks

}  // namespace lumivid
