/*
 * Records pointer rows and clicks during a recording, normalised to the current rectangle, and
 * keeps the rectangle and both lists under one mutex. `sample` and `press` convert and append a
 * row under that lock, then mirror it to the journal as a batched record. The moment calls
 * (`devices`, `firstFrame`, `cameraStarted`, `pause`, `resume`) only feed the journal, with
 * `Urgency::now`. `finish` and the free `eventsOnMovieClock` turn the host-clock lists into
 * movie-clock events; recovery from a journal uses the same function.
 */
#include "core/recording/event_logger.h"

#include <algorithm>

#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

// Pointer rows just outside the movie still steer the pointer's first and last moves.
constexpr double kPointerMarginSeconds = 0.2;
// Subtracting the pauses and the origin leaves rounding dust; a row that dust puts a hair
// past an edge still belongs inside.
constexpr double kEdgeToleranceSeconds = 1e-9;

}  // namespace

// Resets under the sampler's lock, so a row arriving meanwhile lands either before the reset, and
// is cleared, or after it, in the new rectangle.
void EventLogger::start(const QRectF& rect) {
    const std::lock_guard lock(mutex_);
    rect_ = rect;
    samples_.clear();
    clicks_.clear();
}

void EventLogger::moveRect(const QRectF& rect) {
    const std::lock_guard lock(mutex_);
    rect_ = rect;
}

QRectF EventLogger::rect() const {
    const std::lock_guard lock(mutex_);
    return rect_;
}

std::vector<EventLogger::Row> EventLogger::samples() const {
    const std::lock_guard lock(mutex_);
    return samples_;
}

std::vector<EventLogger::Row> EventLogger::clicks() const {
    const std::lock_guard lock(mutex_);
    return clicks_;
}

// Callers hold `mutex_`, so `rect_` cannot change mid-row. For example, left 100 and width 800 put
// a pointer at x 500 at (500 − 100) / 800 = 0.5. A zero width or height gives infinite or NaN
// fractions.
EventLogger::Row EventLogger::rowAt(double hostSeconds, QPointF globalPosition) const {
    const double x = (globalPosition.x() - rect_.left()) / rect_.width();
    const double y = (globalPosition.y() - rect_.top()) / rect_.height();
    return Row{hostSeconds, x, y};
}

void EventLogger::sample(double hostSeconds, QPointF globalPosition) {
    const std::lock_guard lock(mutex_);
    samples_.push_back(rowAt(hostSeconds, globalPosition));
    // The append happens while `mutex_` is held, so journal lines keep the order of `samples_`.
    // The lock order is always the logger's lock, then the writer's.
    if (journal_) journal_->append(RecordingJournal::sampleRecord(samples_.back()));
}

void EventLogger::press(double hostSeconds, QPointF globalPosition, Button button) {
    const std::lock_guard lock(mutex_);
    Row row = rowAt(hostSeconds, globalPosition);
    // The test runs on the fractions, with edges included: a press exactly on the right edge has x
    // = 1 and counts.
    const bool inside = row[1] >= 0 && row[1] <= 1 && row[2] >= 0 && row[2] <= 1;
    if (button != Button::other && inside) {
        clicks_.push_back(row);
        // The click record goes before the sample record of the same press.
        if (journal_) journal_->append(RecordingJournal::clickRecord(row));
    }
    // The record is built from `row` before `row` is moved into the list below.
    if (journal_) journal_->append(RecordingJournal::sampleRecord(row));
    samples_.push_back(std::move(row));
}

// This is not under `mutex_`, which is why it must come before any sampling thread reads
// `journal_`.
void EventLogger::keepJournal(std::unique_ptr<JournalWriter> journal) { journal_ = std::move(journal); }

// These calls skip `mutex_` and are handed to the writing thread at once, not held until the next
// one-second batch.
void EventLogger::devices(bool camera, bool microphone) {
    if (journal_) journal_->append(RecordingJournal::devicesRecord(camera, microphone), JournalWriter::Urgency::now);
}

void EventLogger::firstFrame(double host) {
    if (journal_) journal_->append(RecordingJournal::firstFrameRecord(host), JournalWriter::Urgency::now);
}

void EventLogger::cameraStarted(double offset) {
    if (journal_) journal_->append(RecordingJournal::cameraRecord(offset), JournalWriter::Urgency::now);
}

void EventLogger::pause(double hostSeconds) {
    if (journal_) journal_->append(RecordingJournal::pauseRecord(hostSeconds), JournalWriter::Urgency::now);
}

void EventLogger::resume(double hostSeconds) {
    if (journal_) journal_->append(RecordingJournal::resumeRecord(hostSeconds), JournalWriter::Urgency::now);
}

// Without this call, rows that came while the pointer was still would wait for the next sample to
// be handed over.
void EventLogger::tick() {
    if (journal_) journal_->poll();
}

void EventLogger::closeJournal() {
    if (journal_) journal_->close();
}

std::filesystem::path EventLogger::journalPath() const { return journal_ ? journal_->path() : std::filesystem::path(); }

// The lock is held for the whole conversion, so the lists cannot grow while they are walked.
RecordingEvents EventLogger::finish(double origin, double duration, const PauseClock& pauses) const {
    const std::lock_guard lock(mutex_);
    return eventsOnMovieClock(samples_, clicks_, origin, duration, pauses);
}

RecordingEvents eventsOnMovieClock(const std::vector<RecordingEvents::Row>& samples,
                                   const std::vector<RecordingEvents::Row>& clicks, double origin, double duration,
                                   const PauseClock& pauses) {
    using Row = RecordingEvents::Row;
    // A row inside a pause is dropped. Otherwise its time loses the earlier paused time, then
    // `origin`. With a pause from 10 to 12 and origin 5, a row at host 15 becomes 15 − 2 − 5 = 8,
    // and a row at host 11 is dropped.
    const auto onMovieClock = [&](const std::vector<Row>& rows, double from, double to) {
        std::vector<Row> kept;
        kept.reserve(rows.size());
        for (const Row& row : rows) {
            const auto shifted = pauses.shifted(row[0]);
            if (!shifted) continue;
            const double t = *shifted - origin;
            // The tolerance lets a click computed as duration + 1e-12 stay in.
            if (t < from - kEdgeToleranceSeconds || t > to + kEdgeToleranceSeconds) continue;
            kept.push_back(Row{t, row[1], row[2]});
        }
        return kept;
    };
    // Pointer rows up to 0.2 s outside the movie are kept; for example, t = −0.1 survives.
    std::vector<Row> cursor = onMovieClock(samples, -kPointerMarginSeconds, duration + kPointerMarginSeconds);
    // Rows are appended in call order, not timestamp order. The stable sort orders them by time
    // and keeps equal times in arrival order.
    std::stable_sort(cursor.begin(), cursor.end(), [](const Row& a, const Row& b) { return a[0] < b[0]; });
    // Clicks are windowed to 0 to `duration` only, and are not sorted.
    std::vector<Row> kept = onMovieClock(clicks, 0, duration);
    return RecordingEvents(duration, std::move(cursor), std::move(kept));
}

}  // namespace lumivid
