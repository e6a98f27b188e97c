#pragma once

#include <QPointF>
#include <QRectF>
#include <memory>
#include <mutex>
#include <vector>

#include "core/model/recording_events.h"
#include "core/recording/journal_writer.h"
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
//
// With a journal kept, every row and every moment recovery needs (the first frame, the
// camera's start, the pauses) goes to the journal beside the movie as well, so a recording
// cut short keeps its pointer log up to its last second.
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

    // From here on rows and moments go to `journal` too; before any row arrives. Without one,
    // the calls below that only feed the journal do nothing.
    void keepJournal(std::unique_ptr<JournalWriter> journal);
    // Moments recovery needs, in the journal at once: the devices opened, the first frame's re-timed host time,
    // camera.mov's offset on raw.mov's timeline, the pauses on the host clock.
    void devices(bool camera, bool microphone);
    void firstFrame(double host);
    void cameraStarted(double offset);
    void pause(double hostSeconds);
    void resume(double hostSeconds);
    // The rows waiting for the journal go to the disk when a second has passed since the last
    // batch, even while the pointer rests.
    void tick();
    // Writes the rows waiting and closes the journal; blocks on the disk, so not on the
    // interface's thread. The file stays until removeJournal().
    void closeJournal();
    // The file of the journal kept, empty without one.
    std::filesystem::path journalPath() const;

    // Copies, as they are at the moment.
    QRectF rect() const;
    std::vector<Row> samples() const;
    std::vector<Row> clicks() const;

private:
    Row rowAt(double hostSeconds, QPointF globalPosition) const;

    // Set before the first row and kept until the logger goes; thread-safe itself.
    std::unique_ptr<JournalWriter> journal_;

    mutable std::mutex mutex_;  // everything below
    QRectF rect_;
    std::vector<Row> samples_;
    std::vector<Row> clicks_;
};

// Rows on the movie's clock, as EventLogger::finish says, from rows on the host clock.
RecordingEvents eventsOnMovieClock(const std::vector<RecordingEvents::Row>& samples,
                                   const std::vector<RecordingEvents::Row>& clicks, double origin, double duration,
                                   const PauseClock& pauses);

}  // namespace lumivid
