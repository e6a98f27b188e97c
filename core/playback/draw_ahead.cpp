#include "core/playback/draw_ahead.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/common/log.h"
#include "core/composition/reel_compositor.h"

namespace lumivid {

namespace {

// Times are sums of floating-point steps; a frame due "now" must not miss by a rounding.
constexpr double kDueSlackSeconds = 1e-9;
// Canvases out at once: those drawn ahead, the one on screen, a redraw and the one being drawn.
constexpr std::size_t kSpareCanvases = 3;

}  // namespace

DrawAhead::DrawAhead(std::size_t capacity, std::function<void()> beforeDrawing)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      beforeDrawing_(std::move(beforeDrawing)),
      canvases_(capacity_ + kSpareCanvases),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

DrawAhead::~DrawAhead() {
    thread_.request_stop();
    changed_.notify_all();
    if (thread_.joinable()) thread_.join();
    // Outside the lock: a decoder that is stopping may be calling frameDecoded().
    std::unique_ptr<DecodeAhead> frames;
    std::vector<std::unique_ptr<DecodeAhead>> retired;
    {
        std::lock_guard guard(lock_);
        frames = std::move(frames_);
        retired = std::move(retired_);
        drawn_.clear();
        screen_.reset();
    }
}

void DrawAhead::setSource(std::unique_ptr<DecodeAhead> frames, std::shared_ptr<const FrameRenderer> renderer,
                          QSize size) {
    std::lock_guard guard(lock_);
    if (frames_) retired_.push_back(std::move(frames_));
    frames_ = std::move(frames);
    if (frames_) frames_->setPlaying(playing_);
    startOverLocked(std::move(renderer), size);
}

void DrawAhead::startOverLocked(std::shared_ptr<const FrameRenderer> renderer, QSize size) {
    renderer_ = std::move(renderer);
    size_ = size;
    ++look_;
    ++serial_;
    drawn_.clear();
    screen_.reset();
    reportedFailure_ = false;
    changed_.notify_all();
}

bool DrawAhead::recompose(const ReelComposition& composition, double outputSeconds,
                          std::shared_ptr<const FrameRenderer> renderer, QSize size) {
    std::lock_guard guard(lock_);
    if (!frames_ || !frames_->readsMoviesOf(composition)) return false;
    frames_->recompose(composition, outputSeconds);
    startOverLocked(std::move(renderer), size);
    return true;
}

void DrawAhead::setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) {
    std::lock_guard guard(lock_);
    renderer_ = std::move(renderer);
    size_ = size;
    ++look_;
    changed_.notify_all();
}

void DrawAhead::seek(double outputSeconds) {
    std::lock_guard guard(lock_);
    ++serial_;
    drawn_.clear();
    // The frame on screen is about to be replaced: a new look meanwhile need not redraw it.
    screen_.reset();
    reportedFailure_ = false;
    if (frames_) frames_->seek(outputSeconds);
    changed_.notify_all();
}

void DrawAhead::setPlaying(bool playing) {
    std::lock_guard guard(lock_);
    playing_ = playing;
    if (frames_) frames_->setPlaying(playing);
    changed_.notify_all();
}

void DrawAhead::frameDecoded() {
    // Taken so the drawing thread cannot miss the news between its check and its wait.
    { std::lock_guard guard(lock_); }
    changed_.notify_all();
}

std::int64_t DrawAhead::decodedCount() const {
    std::lock_guard guard(lock_);
    return frames_ ? frames_->decodedCount() : 0;
}

bool DrawAhead::needsDrawingAgain(const Entry& entry) const {
    return entry.look != look_ && entry.redrawing != look_;
}

std::size_t DrawAhead::waitingLocked() const {
    return static_cast<std::size_t>(
        std::count_if(drawn_.begin(), drawn_.end(), [](const Entry& e) { return !e.redraw; }));
}

std::size_t DrawAhead::waiting() const {
    std::lock_guard guard(lock_);
    return waitingLocked();
}

std::optional<DrawnFrame> DrawAhead::take(double outputSeconds) {
    std::lock_guard guard(lock_);
    auto due = drawn_.end();
    for (auto it = drawn_.begin(); it != drawn_.end(); ++it) {
        if (it->seconds <= outputSeconds + kDueSlackSeconds) due = it;
    }
    if (due == drawn_.end()) return std::nullopt;
    Entry handed = std::move(*due);
    drawn_.erase(drawn_.begin(), std::next(due));
    DrawnFrame frame{std::move(handed.image), handed.seconds, handed.index};
    // The screen holds the canvas now; the pictures stay here for a new look.
    handed.redraw = false;
    screen_ = std::move(handed);
    changed_.notify_all();
    return frame;
}

std::optional<CompositionPictures> DrawAhead::shownPictures() const {
    std::lock_guard guard(lock_);
    if (!screen_) return std::nullopt;
    return screen_->pictures;
}

bool DrawAhead::workWaitingLocked() const {
    if (!retired_.empty()) return true;
    if (!renderer_) return false;
    if (screen_ && !playing_ && needsDrawingAgain(*screen_)) return true;
    for (const Entry& entry : drawn_) {
        if (needsDrawingAgain(entry)) return true;
    }
    return waitingLocked() < capacity_ && frames_ && frames_->queued() > 0;
}

std::optional<DrawAhead::Job> DrawAhead::nextJobLocked() {
    Job job{serial_, look_, renderer_, size_, std::nullopt, {}};
    // A paused screen shows the new look first.
    if (screen_ && !playing_ && needsDrawingAgain(*screen_)) {
        screen_->redrawing = look_;
        job.fresh = Entry{nextId_++, screen_->index, screen_->seconds, screen_->pictures, nullptr, look_, true};
        return job;
    }
    for (Entry& entry : drawn_) {
        if (!needsDrawingAgain(entry)) continue;
        entry.redrawing = look_;
        job.entryId = entry.id;
        job.fresh.pictures = entry.pictures;
        return job;
    }
    std::optional<Result<AheadFrame>> decoded = frames_ ? frames_->tryNext() : std::nullopt;
    if (!decoded) return std::nullopt;
    if (!*decoded) {
        // One frame missing is a frame the screen keeps the last one for; the reason goes to the
        // log once per place, not sixty times a second.
        if (!reportedFailure_) logError(lcPlayback(), "Decoding a preview frame", decoded->error());
        reportedFailure_ = true;
        return std::nullopt;
    }
    AheadFrame& frame = **decoded;
    job.fresh = Entry{nextId_++, frame.index, frame.outputSeconds, std::move(frame.pictures), nullptr, look_, false};
    return job;
}

std::shared_ptr<const QImage> DrawAhead::draw(const Job& job, const CompositionPictures& pictures) {
    QImage canvas = canvases_.take(job.size);
    if (canvas.isNull()) {
        qCWarning(lcPlayback) << "No memory for a preview canvas of" << job.size;
        return nullptr;
    }
    ReelCompositor::draw(*job.renderer, pictures, canvas);
    return std::make_shared<const QImage>(std::move(canvas));
}

void DrawAhead::place(Job job, std::shared_ptr<const QImage> image) {
    // Drawn for a place or movies left since: dropped.
    if (!image || job.serial != serial_) return;
    if (job.entryId) {
        const auto it =
            std::find_if(drawn_.begin(), drawn_.end(), [&](const Entry& e) { return e.id == *job.entryId; });
        if (it != drawn_.end()) {
            if (it->redrawing != job.look) return;
            it->image = std::move(image);
            it->look = job.look;
            it->redrawing = 0;
            return;
        }
        // Handed out while it was drawn again: the screen shows it in the look it had, and this
        // is its new look. A paused screen gets it; a playing one moves on anyway.
        if (!screen_ || screen_->id != *job.entryId || screen_->redrawing != job.look) return;
        if (playing_) {
            screen_->redrawing = 0;
            return;
        }
        Entry again{nextId_++, screen_->index, screen_->seconds, screen_->pictures, std::move(image), job.look, true};
        if (!drawn_.empty() && drawn_.front().redraw) drawn_.pop_front();
        drawn_.push_front(std::move(again));
        return;
    }
    job.fresh.image = std::move(image);
    if (job.fresh.redraw) {
        if (!screen_ || screen_->index != job.fresh.index || job.look != look_) return;
        if (!drawn_.empty() && drawn_.front().redraw) drawn_.pop_front();
        drawn_.push_front(std::move(job.fresh));
        return;
    }
    drawn_.push_back(std::move(job.fresh));
}

void DrawAhead::run(std::stop_token stop) {
    std::unique_lock guard(lock_);
    for (;;) {
        // A stop ends the wait even with frames left to draw, and then nothing more is drawn.
        if (!changed_.wait(guard, stop, [&] { return workWaitingLocked(); }) || stop.stop_requested()) return;
        if (!retired_.empty()) {
            auto retired = std::move(retired_);
            retired_.clear();
            guard.unlock();
            retired.clear();  // stops each decoder and waits for its thread
            guard.lock();
            continue;
        }
        std::optional<Job> job = nextJobLocked();
        if (!job) continue;
        guard.unlock();
        if (beforeDrawing_) beforeDrawing_();
        std::shared_ptr<const QImage> image = draw(*job, job->fresh.pictures);
        guard.lock();
        place(std::move(*job), std::move(image));
    }
}

}  // namespace lumivid
