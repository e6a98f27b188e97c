#include "core/playback/decode_ahead.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumivid {

namespace {

// The map's length is a sum of floating-point pieces: 2 s may come out a hair above 2, which
// must not make a frame past the end.
constexpr double kFrameCountSlack = 1e-6;

std::int64_t framesIn(double durationSeconds, double fps) {
    if (!(durationSeconds > 0) || !(fps > 0)) return 0;
    return static_cast<std::int64_t>(std::max(0.0, std::ceil(durationSeconds * fps - kFrameCountSlack)));
}

}  // namespace

Result<std::unique_ptr<DecodeAhead>> DecodeAhead::open(const ReelComposition& composition, QSizeF sourceSize,
                                                       Options options) {
    auto source = CompositionFrameSource::open(composition, sourceSize);
    if (!source) return source.error();
    return std::make_unique<DecodeAhead>(std::move(*source), options);
}

DecodeAhead::DecodeAhead(CompositionFrameSource source, Options options)
    : source_(std::move(source)),
      options_{options.fps > 0 ? options.fps : 60, std::max<std::size_t>(options.capacity, 1)},
      frameCount_(framesIn(source_.composition().duration(), options_.fps)),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

DecodeAhead::~DecodeAhead() { stop(); }

void DecodeAhead::stop() {
    {
        std::lock_guard guard(lock_);
        stopped_ = true;
        queue_.clear();
    }
    thread_.request_stop();
    changed_.notify_all();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::uint64_t DecodeAhead::seek(double outputSeconds) {
    std::lock_guard guard(lock_);
    const double t = std::isfinite(outputSeconds) ? outputSeconds : 0.0;
    // The frame on screen at t: the last grid time at or before it.
    const double grid =
        std::floor(std::clamp(t, 0.0, static_cast<double>(frameCount_) / options_.fps) * options_.fps + 1e-9);
    ++serial_;
    nextToDecode_ = std::min(static_cast<std::int64_t>(grid), frameCount_);
    nextToTake_ = nextToDecode_;
    queue_.clear();
    changed_.notify_all();
    return serial_;
}

bool DecodeAhead::endedLocked() const { return stopped_ || (queue_.empty() && nextToTake_ >= frameCount_); }

std::optional<Result<AheadFrame>> DecodeAhead::takeLocked() {
    Item item = std::move(queue_.front());
    queue_.pop_front();
    nextToTake_ = item.index + 1;
    changed_.notify_all();
    if (!item.pictures) return Result<AheadFrame>(item.pictures.error());
    return Result<AheadFrame>(
        AheadFrame{item.index, static_cast<double>(item.index) / options_.fps, item.serial, std::move(*item.pictures)});
}

std::optional<Result<AheadFrame>> DecodeAhead::next() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [&] { return !queue_.empty() || endedLocked(); });
    if (queue_.empty()) return std::nullopt;
    return takeLocked();
}

std::optional<Result<AheadFrame>> DecodeAhead::tryNext() {
    std::lock_guard guard(lock_);
    if (queue_.empty()) return std::nullopt;
    return takeLocked();
}

std::size_t DecodeAhead::queued() const {
    std::lock_guard guard(lock_);
    return queue_.size();
}

std::int64_t DecodeAhead::decodedCount() const {
    std::lock_guard guard(lock_);
    return decoded_;
}

void DecodeAhead::run(std::stop_token stop) {
    for (;;) {
        std::uint64_t serial = 0;
        std::int64_t index = 0;
        {
            std::unique_lock guard(lock_);
            // Room in the queue and a frame left to decode; a seek or a stop wakes it as well.
            if (!changed_.wait(guard, stop,
                               [&] { return queue_.size() < options_.capacity && nextToDecode_ < frameCount_; })) {
                return;  // stop requested
            }
            serial = serial_;
            index = nextToDecode_++;
        }
        // Decoded without the lock: the consumer takes frames and seeks meanwhile.
        Result<CompositionPictures> pictures = source_.picturesAt(static_cast<double>(index) / options_.fps);
        std::lock_guard guard(lock_);
        ++decoded_;
        // Decoded for a place the consumer has left: dropped.
        if (serial != serial_ || stopped_) continue;
        queue_.push_back(Item{serial, index, std::move(pictures)});
        changed_.notify_all();
    }
}

}  // namespace lumivid
