#include "core/recording/capture_engine.h"

#include <cmath>
#include <system_error>
#include <vector>

#include "core/common/log.h"
#include "core/recording/frame_grid.h"

namespace lumivid {

namespace {

constexpr int kSoundRate = 48000;
// Sound timestamps wander by a few milliseconds from buffer to buffer; only a step larger
// than this is a real gap (filled with silence) or overlap (trimmed), as a jump must not
// slowly pull the sound away from the picture.
constexpr std::int64_t kSoundSnapSamples = kSoundRate / 20;
// A frame older than this at stop means the screen stopped sending (a still screen): the
// movie ends at that frame rather than running on with a frozen picture.
constexpr double kLongestHoldSeconds = 2.0;
// A first frame stamped further than this from the clock carries a broken time; the clock
// is trusted instead for the events' origin.
constexpr double kTrustedStampSeconds = 1.0;
// A sound track holds at least one packet: one without any cannot be read back, and every
// render of the reel would fail on it. A microphone that went quiet before the movie began
// leaves one encoder frame of silence, so the track is whole and the reel still has no sound.
constexpr std::size_t kSilenceForAnEmptyTrack = 1024;

EncoderQueue::Options queueOptions(const CaptureOptions& options) {
    EncoderQueue::Options queue;
    queue.whenFull = options.whenEncoderBusy;
    return queue;
}

}  // namespace

struct CaptureEngine::Camera {
    std::unique_ptr<EncoderQueue> queue;
    bool failed = false;
    double startPts = 0;  // re-timed time of the first camera frame
    std::int64_t lastSlot = -1;
};

CaptureEngine::CaptureEngine(std::filesystem::path folder, HostClock clock)
    : folder_(std::move(folder)), clock_(std::move(clock)), openMovie_(&EncoderQueue::open) {}

CaptureEngine::~CaptureEngine() = default;

void CaptureEngine::setOnError(std::function<void(const Error&)> onError) { onError_ = std::move(onError); }

void CaptureEngine::setMovieOpener(MovieOpener opener) { openMovie_ = std::move(opener); }

void CaptureEngine::setMilestones(Milestones milestones) { milestones_ = std::move(milestones); }

Status CaptureEngine::start(const CaptureOptions& options) {
    auto format = CaptureFormat::make(options.pixelWidth, options.pixelHeight, options.fps,
                                      options.hevc ? VideoCodec::hevc : VideoCodec::h264);
    if (!format) return format.error();
    auto queue =
        openMovie_(folder_ / "raw.mov", format->writerSettings(options.microphone ? SoundTrack::aac : SoundTrack::none),
                   queueOptions(options), [this](const Error& error) {
                       if (onError_) onError_(error);
                   });
    if (!queue) return queue.error();
    std::lock_guard lock(mutex_);
    format_ = *format;
    options_ = options;
    screen_ = std::move(queue).value();
    if (options.camera) camera_ = std::make_unique<Camera>();
    return success();
}

void CaptureEngine::addScreenFrame(const QImage& picture, double hostSeconds) {
    std::lock_guard lock(mutex_);
    if (stopped_ || !screen_ || pauses_.isInPause(hostSeconds)) return;
    const double retimed = hostSeconds - pauses_.paused(hostSeconds);
    if (!started_) {
        started_ = true;
        firstPts_ = retimed;
        const double now = clock_();
        firstFrameHost_ = std::abs(now - hostSeconds) < kTrustedStampSeconds ? retimed : now - pauses_.paused(now);
        if (milestones_.firstFrame) milestones_.firstFrame(firstFrameHost_);
        if (camera_ && camera_->queue && milestones_.cameraStarted) {
            milestones_.cameraStarted(camera_->startPts - firstPts_);
        }
    }
    if (retimed < firstPts_) return;
    lastPts_ = retimed;
    const double movieSeconds = retimed - firstPts_;
    // Two frames for one slot of the frame grid: the earlier one stands.
    const std::optional<std::int64_t> slot = gridSlot(movieSeconds * format_.fps, lastSlot_);
    if (!slot) return;
    if (!screen_->pushPicture(picture, static_cast<double>(*slot) / format_.fps)) {
        ++framesDropped_;
        return;
    }
    lastSlot_ = *slot;
}

void CaptureEngine::addSound(std::span<const float> samples, double hostSeconds) {
    std::lock_guard lock(mutex_);
    if (stopped_ || !started_ || !screen_ || !options_.microphone) return;
    if (pauses_.isInPause(hostSeconds)) return;
    const double retimed = hostSeconds - pauses_.paused(hostSeconds);
    // Sound from before the first picture has nothing to go with.
    if (retimed < firstPts_) return;
    const auto position = static_cast<std::int64_t>(std::llround((retimed - firstPts_) * kSoundRate));
    std::vector<float> chunk;
    std::size_t skip = 0;
    if (position > soundQueued_ + kSoundSnapSamples) {
        chunk.assign(static_cast<std::size_t>(position - soundQueued_), 0.0f);
    } else if (position < soundQueued_ - kSoundSnapSamples) {
        skip = std::min(samples.size(), static_cast<std::size_t>(soundQueued_ - position));
    }
    chunk.insert(chunk.end(), samples.begin() + static_cast<std::ptrdiff_t>(skip), samples.end());
    if (chunk.empty()) return;
    soundQueued_ += static_cast<std::int64_t>(chunk.size());
    screen_->pushSound(std::move(chunk));
}

void CaptureEngine::addCameraFrame(const QImage& picture, double hostSeconds) {
    if (picture.isNull()) return;
    std::unique_lock lock(mutex_);
    if (stopped_ || !camera_ || camera_->failed || pauses_.isInPause(hostSeconds)) return;
    const double retimed = hostSeconds - pauses_.paused(hostSeconds);
    Camera& camera = *camera_;
    if (!camera.queue) {
        // The camera's size is known only now. Its frames come from one thread, so no other
        // call opens the movie meanwhile; the lock is let go so the screen is not held up
        // while the encoder starts (nor a stop, which may come meanwhile).
        auto format = CaptureFormat::make(picture.width(), picture.height(), options_.cameraFps, VideoCodec::h264);
        const std::filesystem::path path = folder_ / "camera.mov";
        lock.unlock();
        Result<std::unique_ptr<EncoderQueue>> queue = Error{};
        if (format) {
            queue = openMovie_(path, format->writerSettings(SoundTrack::none), queueOptions(options_),
                               [this](const Error& error) {
                                   if (onError_) onError_(error);
                               });
        }
        lock.lock();
        if (stopped_) {
            // The stop has already said there is no camera movie (and may have found none to
            // remove yet): the half-made one goes, closed first.
            lock.unlock();
            if (queue) queue.value().reset();
            std::error_code ignored;
            std::filesystem::remove(path, ignored);
            return;
        }
        if (!format || !queue) {
            const Error& error = !format ? format.error() : queue.error();
            qCWarning(lcRecording) << "The camera movie could not start:" << QString::fromStdString(error.message);
            camera.failed = true;
            return;
        }
        camera.queue = std::move(queue).value();
        camera.startPts = retimed;
        if (started_ && milestones_.cameraStarted) milestones_.cameraStarted(camera.startPts - firstPts_);
    }
    const double movieSeconds = retimed - camera.startPts;
    if (movieSeconds < 0) return;
    const int fps = camera.queue->settings().fps;
    const std::optional<std::int64_t> slot = gridSlot(movieSeconds * fps, camera.lastSlot);
    if (!slot || !camera.queue->pushPicture(picture, static_cast<double>(*slot) / fps)) return;
    camera.lastSlot = *slot;
}

void CaptureEngine::pause(double hostSeconds) {
    std::lock_guard lock(mutex_);
    pauses_.pause(hostSeconds);
}

void CaptureEngine::resume(double hostSeconds) {
    std::lock_guard lock(mutex_);
    pauses_.resume(hostSeconds);
}

bool CaptureEngine::hasFrames() const {
    std::lock_guard lock(mutex_);
    return started_;
}

CaptureResult CaptureEngine::stop(std::optional<double> stopHostSeconds) {
    std::unique_ptr<EncoderQueue> screen;
    std::unique_ptr<Camera> camera;
    std::optional<double> movieEnd;
    CaptureResult result;
    bool started = false;
    bool soundHeard = false;
    {
        std::lock_guard lock(mutex_);
        if (stopped_) return result;
        stopped_ = true;
        started = started_;
        if (started_ && lastPts_) {
            const double now = stopHostSeconds.value_or(clock_());
            const double end = now - pauses_.paused(now);
            if (end > *lastPts_ && end - *lastPts_ < kLongestHoldSeconds) {
                movieEnd = end - firstPts_;
            }
        }
        soundHeard = soundQueued_ > 0;
        if (started_ && screen_ && options_.microphone && !soundHeard) {
            screen_->pushSound(std::vector<float>(kSilenceForAnEmptyTrack, 0.0f));
        }
        screen = std::move(screen_);
        camera = std::move(camera_);
        result.firstFrameHost = started_ ? firstFrameHost_ : 0;
        result.framesDropped = framesDropped_;
        if (started_ && camera && camera->queue) result.cameraOffset = camera->startPts - firstPts_;
    }
    if (screen) {
        if (started) {
            if (auto finished = screen->finish(movieEnd); !finished) {
                result.writeError = finished.error();
            }
            result.framesWritten = screen->picturesWritten();
            result.framesDropped += screen->picturesDropped();
            result.hasAudio = soundHeard && screen->soundSamplesWritten() > 0;
        } else {
            screen.reset();
            std::error_code ignored;
            std::filesystem::remove(folder_ / "raw.mov", ignored);
        }
    }
    if (camera && camera->queue) {
        if (auto finished = camera->queue->finish(std::nullopt); finished) {
            result.hasCamera = started && camera->queue->picturesWritten() > 0;
        } else if (!result.writeError) {
            result.writeError = finished.error();
        }
    }
    if (!result.hasCamera) {
        camera.reset();
        std::error_code ignored;
        std::filesystem::remove(folder_ / "camera.mov", ignored);
        result.cameraOffset = 0;
    }
    const std::int64_t captured = result.framesWritten + result.framesDropped;
    const double droppedPercent =
        captured > 0 ? 100.0 * static_cast<double>(result.framesDropped) / static_cast<double>(captured) : 0.0;
    qCInfo(lcRecording).nospace().noquote()
        << "Recording stopped: " << result.framesWritten << " frames written, " << result.framesDropped
        << " dropped for a busy encoder (" << QString::number(droppedPercent, 'f', 1) << " %)";
    return result;
}

}  // namespace lumivid
