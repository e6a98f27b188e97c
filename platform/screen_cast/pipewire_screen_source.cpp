#include "platform/screen_cast/pipewire_screen_source.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include <unistd.h>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"
#include "platform/screen/picture_fit.h"
#include "platform/screen/x11_image_buffer.h"
#include "platform/screen_cast/screen_cast_portal.h"

namespace lumivid {

namespace {

// libstdc++'s steady clock reads CLOCK_MONOTONIC, the host clock: a deadline in host seconds is
// the same moment on it.
std::chrono::steady_clock::time_point steadyFromHost(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds)));
}

PixelView pixelsOf(const ScreenFrame& frame) { return {frame.pixels, frame.width, frame.height, frame.bytesPerLine}; }

}  // namespace

PipeWireScreenSource::PipeWireScreenSource(const ScreenCastStream& stream) : stream_(stream) {}

PipeWireScreenSource::~PipeWireScreenSource() {
    stop();
    if (stream_.pipeWireFd >= 0) ::close(stream_.pipeWireFd);
}

void PipeWireScreenSource::setCursorHandler(CursorHandler onCursor) { onCursor_ = std::move(onCursor); }

Status PipeWireScreenSource::start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) {
    if (thread_.joinable()) return Error{ErrorDomain::platform, "The screen is already being recorded.", "start twice"};
    if (config.fps != 30 && config.fps != 60)
        return Error{ErrorDomain::platform, "The frame rate must be 30 or 60 frames a second.",
                     "fps " + std::to_string(config.fps)};
    std::optional<QRect> crop = stream_.crop;
    if (config.target.area) crop = crop ? (*crop & *config.target.area) : *config.target.area;
    if (crop && crop->isEmpty())
        return Error{ErrorDomain::platform, "The area lies outside the display.", "empty area"};

    // The desktop's connection serves one PipeWire client: once a capture has used it, only a
    // new one from the portal can start another.
    if (connectionUsed_)
        return Error{ErrorDomain::platform, "The screen has to be shared again to record it again.",
                     "PipeWire connection already used"};
    const int fd = std::exchange(stream_.pipeWireFd, -1);
    connectionUsed_ = fd >= 0;
    {
        const std::lock_guard lock(mutex_);
        waiting_.reset();
        ended_.reset();
        agreedSize_.reset();
    }
    {
        const std::lock_guard lock(statsMutex_);
        stats_ = {};
        streamStats_ = {};
    }
    last_.reset();
    PipeWireStream::Handlers handlers;
    handlers.onFrame = [this](const ScreenFrame& picture) {
        {
            const std::lock_guard lock(mutex_);
            waiting_ = picture;
        }
        wake_.notify_all();
    };
    handlers.onCursor = onCursor_;
    handlers.onFormat = [this](QSize size) {
        {
            const std::lock_guard lock(mutex_);
            agreedSize_ = size;
        }
        wake_.notify_all();
    };
    handlers.onError = [this](const Error& error) {
        {
            const std::lock_guard lock(mutex_);
            ended_ = error;
        }
        wake_.notify_all();
    };
    auto opened = PipeWireStream::open(fd, stream_.nodeId, crop, std::move(handlers));
    if (!opened) return opened.error();
    pipeWire_ = std::move(opened.value());

    // The first picture tells the size of what is recorded (a window's visible part is known only
    // from it). A still desktop may have nothing new to send once the stream runs: a moment after
    // the format is agreed, the stream's own size, cropped, stands in, and frames begin with the
    // desktop's first picture.
    std::optional<Error> failure;
    QSize pictureSize;
    {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(kStreamStartSeconds),
                       [this] { return waiting_ || ended_ || agreedSize_; });
        if (agreedSize_ && !waiting_ && !ended_) {
            wake_.wait_for(lock, std::chrono::duration<double>(kFirstPictureSeconds),
                           [this] { return waiting_ || ended_; });
        }
        if (ended_) {
            failure = *ended_;
        } else if (waiting_) {
            pictureSize = waiting_->size();
        } else if (agreedSize_) {
            const QRect whole(QPoint(0, 0), *agreedSize_);
            pictureSize = (crop ? *crop & whole : whole).size();
        } else {
            failure = Error(ScreenCastCode::noStream, "The shared screen sent no picture.",
                            "PipeWire node " + std::to_string(stream_.nodeId) + " never started");
        }
    }
    if (failure) {
        qCWarning(lcPlatform, "capture not started: %s", failure->cause.c_str());
        stop();
        return *failure;
    }
    config_ = config;
    frameSize_ = config.frameSize.value_or(pictureSize);
    if (frameSize_.isEmpty()) {
        stop();
        return Error{ErrorDomain::platform, "There is nothing to record.", "empty frame size"};
    }
    onFrame_ = std::move(onFrame);
    onError_ = std::move(onError);
    thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
    return success();
}

void PipeWireScreenSource::stop() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    thread_ = {};
    if (pipeWire_) {
        pipeWire_->stop();
        const std::lock_guard lock(statsMutex_);
        streamStats_ = pipeWire_->stats();
    }
    const bool ran = pipeWire_ != nullptr;
    pipeWire_.reset();
    if (ran) {
        const ScreenCaptureStats totals = stats();
        qCInfo(lcPlatform,
               "capture ended: %llu frames delivered, %llu of them repeated; skipped: %llu late, %llu with every "
               "buffer held, %llu unreadable",
               static_cast<unsigned long long>(totals.delivered), static_cast<unsigned long long>(totals.repeated),
               static_cast<unsigned long long>(totals.late), static_cast<unsigned long long>(totals.withoutBuffer),
               static_cast<unsigned long long>(totals.failedGrabs));
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.reset();
        ended_.reset();
        agreedSize_.reset();
    }
    last_.reset();
    // The frames a receiver still holds keep their memory until they are dropped.
    if (fitPool_) fitPool_->close();
    fitPool_.reset();
    onFrame_ = nullptr;
    onError_ = nullptr;
}

QSize PipeWireScreenSource::frameSize() const { return frameSize_; }

ScreenCaptureStats PipeWireScreenSource::stats() const {
    const std::lock_guard lock(statsMutex_);
    ScreenCaptureStats totals = stats_;
    totals.withoutBuffer += streamStats_.withoutBuffer;
    totals.failedGrabs += streamStats_.unreadable;
    return totals;
}

std::optional<ScreenFrame> PipeWireScreenSource::fitted(const ScreenFrame& picture) {
    if (picture.size() == frameSize_) return picture;
    if (!fitPool_) {
        fitPool_ = FrameBufferPool::create();
        const size_t bytes = static_cast<size_t>(frameSize_.width()) * static_cast<size_t>(frameSize_.height()) * 4;
        for (size_t i = 0; i < kPoolSize; ++i) fitPool_->add(X11ImageBuffer::create(nullptr, bytes));
    }
    std::shared_ptr<X11ImageBuffer> buffer = fitPool_->take();
    if (!buffer) return std::nullopt;
    fitPicture(pixelsOf(picture), {buffer->data(), frameSize_.width(), frameSize_.height(), frameSize_.width() * 4});
    ScreenFrame frame = picture;
    frame.pixels = buffer->data();
    frame.owner = std::move(buffer);
    frame.width = frameSize_.width();
    frame.height = frameSize_.height();
    frame.bytesPerLine = frameSize_.width() * 4;
    return frame;
}

void PipeWireScreenSource::run(std::stop_token stop) {
    const double period = 1.0 / config_.fps;
    const double origin = hostTimeNow();
    double lastTime = -std::numeric_limits<double>::infinity();
    uint64_t tick = 0;
    while (!stop.stop_requested()) {
        const double due = origin + static_cast<double>(tick) * period;
        std::optional<ScreenFrame> fresh;
        std::optional<Error> ended;
        {
            // To the deadline itself, not for a period, so waking late does not push later
            // frames back; the stream's end wakes it at once.
            std::unique_lock lock(mutex_);
            wake_.wait_until(lock, stop, steadyFromHost(due), [this] { return ended_.has_value(); });
            if (stop.stop_requested()) break;
            ended = ended_;
            fresh = std::exchange(waiting_, std::nullopt);
        }
        if (ended) {
            if (onError_) onError_(*ended);
            return;
        }
        const double now = hostTimeNow();
        // Woken after the next deadline: the ticks in between are lost, not made up.
        const auto behind = static_cast<uint64_t>(std::max(0.0, std::floor((now - due) / period)));
        if (behind > 0) {
            tick += behind;
            const std::lock_guard lock(statsMutex_);
            stats_.late += behind;
        }
        {
            const std::lock_guard lock(statsMutex_);
            streamStats_ = pipeWire_->stats();
        }
        std::optional<ScreenFrame> frame;
        bool repeat = false;
        if (fresh) {
            frame = fitted(*fresh);
            if (!frame) {
                // Kept for the next tick, unless a newer picture comes first.
                {
                    const std::lock_guard lock(mutex_);
                    if (!waiting_) waiting_ = std::move(fresh);
                }
                const std::lock_guard lock(statsMutex_);
                ++stats_.withoutBuffer;
                ++tick;
                continue;
            }
            // A new picture keeps the compositor's time, but takes the slot after the frame
            // before at the earliest: one that came just after a repeat was handed on must not
            // land in the repeat's slot, where the recording would drop it.
            double time = std::min(std::max(frame->hostTime, lastTime + period), now);
            if (time <= lastTime) time = now;
            frame->hostTime = time;
        } else if (last_) {
            frame = last_;
            frame->hostTime = now;
            repeat = true;
        }
        if (frame) {
            frame->sequence = tick;
            lastTime = frame->hostTime;
            last_ = frame;
            {
                const std::lock_guard lock(statsMutex_);
                ++stats_.delivered;
                if (repeat) ++stats_.repeated;
            }
            if (onFrame_) onFrame_(*frame);
        }
        ++tick;
    }
}

}  // namespace lumivid
