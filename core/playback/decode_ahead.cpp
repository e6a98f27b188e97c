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

DecodeAhead::DecodeAhead(CompositionFrameSource source, Options options, double startSeconds,
                         std::function<void()> ready)
    : source_(std::move(source)),
      opened_(source_.composition()),
      options_{options.fps > 0 ? options.fps : 60, std::max<std::size_t>(options.capacity, 1),
               options.picturesKeptBytes},
      ready_(std::move(ready)),
      kept_(options_.picturesKeptBytes),
      frameCount_(framesIn(opened_.duration(), options_.fps)),
      duration_(std::max(0.0, opened_.duration())) {
    aimLocked(startSeconds);  // no other thread yet
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
}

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

void DecodeAhead::aimLocked(double outputSeconds) {
    const double t = std::clamp(std::isfinite(outputSeconds) ? outputSeconds : 0.0, 0.0, duration_);
    // The frame on screen at t: the last grid time at or before it; the reel's end shows the
    // last frame.
    const auto grid = static_cast<std::int64_t>(std::floor(t * options_.fps + 1e-9));
    nextToDecode_ = std::clamp<std::int64_t>(grid, 0, std::max<std::int64_t>(frameCount_ - 1, 0));
    nextToTake_ = nextToDecode_;
    soughtIndex_ = nextToDecode_;
    soughtSeconds_ = t;
}

double DecodeAhead::secondsOfLocked(std::int64_t index) const {
    return index == soughtIndex_ ? soughtSeconds_ : static_cast<double>(index) / options_.fps;
}

std::int64_t DecodeAhead::frameCount() const {
    std::lock_guard guard(lock_);
    return frameCount_;
}

bool DecodeAhead::readsMoviesOf(const ReelComposition& composition) const {
    // The readers belong to the decoding thread; the movies they read are those of opened_.
    return CompositionFrameSource::sameMovies(opened_, composition);
}

std::uint64_t DecodeAhead::recompose(const ReelComposition& composition, double outputSeconds) {
    std::lock_guard guard(lock_);
    recomposed_ = composition;
    frameCount_ = framesIn(composition.duration(), options_.fps);
    duration_ = std::max(0.0, composition.duration());
    ++serial_;
    aimLocked(outputSeconds);
    queue_.clear();
    changed_.notify_all();
    return serial_;
}

std::uint64_t DecodeAhead::seek(double outputSeconds) {
    std::lock_guard guard(lock_);
    ++serial_;
    aimLocked(outputSeconds);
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
    return Result<AheadFrame>(AheadFrame{item.index, item.seconds, item.serial, std::move(*item.pictures)});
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

void DecodeAhead::setPlaying(bool playing) {
    std::lock_guard guard(lock_);
    playing_ = playing;
}

std::size_t DecodeAhead::queued() const {
    std::lock_guard guard(lock_);
    return queue_.size();
}

std::int64_t DecodeAhead::decodedCount() const {
    std::lock_guard guard(lock_);
    return decoded_;
}

Result<CompositionPictures> DecodeAhead::picturesFor(double outputSeconds, bool playing, bool& decoded) {
    kept_.setPictureLimit(playing ? std::optional(kPicturesKeptPlaying) : std::nullopt);
    const ShownFrame shown = source_.composition().shownAt(outputSeconds);
    if (auto kept = kept_.find(shown)) {
        decoded = false;
        return std::move(*kept);
    }
    decoded = true;
    Result<CompositionPictures> pictures = source_.picturesAt(outputSeconds);
    if (pictures) kept_.add(shown, *pictures);
    return pictures;
}

void DecodeAhead::run(std::stop_token stop) {
    // The readers are this thread's alone from here on; the stop reaches them between packets.
    source_.setStopCheck([stop] { return stop.stop_requested(); });
    for (;;) {
        std::uint64_t serial = 0;
        std::int64_t index = 0;
        double seconds = 0;
        bool playing = false;
        {
            std::unique_lock guard(lock_);
            // Room in the queue and a frame left to decode; a seek or a stop wakes it as well.
            // The wait also ends on a stop with room in the queue (it then answers true): without
            // the check below the thread would decode on to the reel's end, which for a long reel
            // kept a closing window (and the application's end) waiting for minutes.
            const bool work = changed_.wait(
                guard, stop, [&] { return queue_.size() < options_.capacity && nextToDecode_ < frameCount_; });
            if (!work || stop.stop_requested() || stopped_) return;
            // The decoding thread is the readers' only user: a new timeline is taken up here,
            // between two frames.
            if (recomposed_) {
                source_.recompose(*recomposed_);
                recomposed_.reset();
            }
            serial = serial_;
            index = nextToDecode_++;
            seconds = secondsOfLocked(index);
            playing = playing_;
        }
        // Decoded without the lock: the consumer takes frames and seeks meanwhile.
        bool decoded = false;
        Result<CompositionPictures> pictures = picturesFor(seconds, playing, decoded);
        {
            std::lock_guard guard(lock_);
            if (decoded) ++decoded_;
            // Decoded for a place the consumer has left: dropped.
            if (serial != serial_ || stopped_) continue;
            queue_.push_back(Item{serial, index, seconds, std::move(pictures)});
            changed_.notify_all();
        }
        if (ready_) ready_();
    }
}

}  // namespace lumivid
