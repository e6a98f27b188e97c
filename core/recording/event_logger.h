#pragma once

#include <QPointF>
#include <QRectF>
#include <mutex>
#include <vector>

#include "core/model/recording_events.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

// Where the pointer was and where the user clicked during one recording. The platform's
// pointer source feeds it samples and presses stamped on the host clock, the same clock the
// screen frames carry, so each row lines up with the frame that was on screen then. Positions
// are normalised to the recorded area, origin at its top-left corner.
//
// Thread-safe: the pointer's sampler thread adds rows while the recorder's thread moves the
// rectangle of a recorded window, and each row is placed in one whole rectangle, never half the
// old one and half the new. A lock rather than a queue: a row is a few multiplications, and
// the two hardly ever meet.
class EventLogger {
public:
    using Row = RecordingEvents::Row;
    enum class Button { left, right, other };

    // `rect` is the recorded area in global screen pixels (origin top-left); it must have a
    // width and a height. Empties the lists.
    void start(const QRectF& rect);

    // The recorded window moved or changed size: later rows are placed in the new rectangle,
    // so zooms land where the clicks were.
    void moveRect(const QRectF& rect);

    // One pointer row; nothing is clamped, a pointer outside the area lies below 0 or above 1.
    void sample(double hostSeconds, QPointF globalPosition);

    // A button press adds a pointer row; a left or right press inside the area (edges
    // included) is a click too.
    void press(double hostSeconds, QPointF globalPosition, Button button);

    // Puts the rows on the movie's clock: paused rows are dropped, the paused time and then
    // `origin` (the first frame's re-timed time) taken away; pointer rows are kept from
    // -0.2 s to `duration` + 0.2 s and sorted, clicks only inside 0...`duration`.
    RecordingEvents finish(double origin, double duration, const PauseClock& pauses) const;

    // Copies, as they are at the moment.
    QRectF rect() const;
    std::vector<Row> samples() const;
    std::vector<Row> clicks() const;

private:
    Row rowAt(double hostSeconds, QPointF globalPosition) const;

    mutable std::mutex mutex_;  // everything below
    QRectF rect_;
    std::vector<Row> samples_;
    std::vector<Row> clicks_;
};

}  // namespace lumivid
