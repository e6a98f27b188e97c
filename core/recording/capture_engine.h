#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "core/common/error.h"
#include "core/recording/capture_format.h"
#include "core/recording/encoder_queue.h"
#include "core/recording/host_clock.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

struct CaptureOptions {
    double pixelWidth = 0;  // the capture's size in pixels, made whole and even here
    double pixelHeight = 0;
    int fps = 60;
    bool hevc = false;
    // raw.mov gets a sound track for the microphone's buffers; ask for it only with a
    // microphone running. If none comes, the track holds a moment of silence (never nothing).
    bool microphone = false;
    bool camera = false;      // camera frames go into camera.mov
    int cameraFps = 30;       // the camera movie's frame grid
    // A live capture drops a picture the encoder has no room for; a feed that is not real
    // time waits instead.
    EncoderQueue::WhenFull whenEncoderBusy = EncoderQueue::WhenFull::drop;
};

struct CaptureResult {
    bool hasAudio = false;      // the microphone really delivered sound into raw.mov
    bool hasCamera = false;     // camera.mov was made and completed
    double cameraOffset = 0;    // camera.mov's start on raw.mov's timeline, in seconds
    double firstFrameHost = 0;  // the first frame's re-timed host time: the events' origin
    std::int64_t framesWritten = 0;
    std::int64_t framesDropped = 0;   // found the encoder's queue full, or were pushed out of it
    std::optional<Error> writeError;  // raw.mov holds what was written before it
};

// Turns one recording into raw.mov (the screen and, when asked, the microphone) and
// camera.mov inside the reel folder. Fed by the platform's sources with pictures and sound
// stamped on the host clock; paused time is taken out by dropping what falls in a pause and
// moving everything later back by the time paused before it. Every feeding call may come
// from its own thread; they meet under one lock, and the encoding runs on threads of the
// encoder queues, never on the caller's.
class CaptureEngine {
public:
    // `clock` gives "now" for a stop that names no time.
    CaptureEngine(std::filesystem::path folder, HostClock clock);
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Called once, from an encoder thread, when raw.mov or camera.mov cannot be written.
    void setOnError(std::function<void(const Error&)> onError);

    // The moments a recording's rescue after a crash needs, told as they happen, under the
    // engine's lock (so they must not call back into it): the first frame's re-timed host time
    // (the events' origin), and camera.mov's offset on raw.mov's timeline once both have
    // begun. Set before start().
    struct Milestones {
        std::function<void(double firstFrameHost)> firstFrame;
        std::function<void(double cameraOffset)> cameraStarted;
    };
    void setMilestones(Milestones milestones);

    // How the movies' encoders are opened: EncoderQueue::open unless set, before start(). A
    // test wraps it to hold an opening at a moment of its choosing.
    using MovieOpener = std::function<Result<std::unique_ptr<EncoderQueue>>(
        const std::filesystem::path& path, const MovieWriterSettings& settings, EncoderQueue::Options options,
        EncoderQueue::ErrorHandler onError)>;
    void setMovieOpener(MovieOpener opener);

    // Creates raw.mov and starts its encoder. Fails on a size or frame rate that cannot be
    // recorded and when the encoder or the file cannot be made.
    Status start(const CaptureOptions& options);

    // One complete screen picture, BGRA, shown from `hostSeconds` on.
    void addScreenFrame(const QImage& picture, double hostSeconds);
    // Mono float samples at 48 kHz; `hostSeconds` is the time of the first sample.
    void addSound(std::span<const float> samples, double hostSeconds);
    // One camera picture; the first one starts camera.mov. A stop that comes while it is
    // starting leaves no camera.mov behind once this returns.
    void addCameraFrame(const QImage& picture, double hostSeconds);

    void pause(double hostSeconds);
    void resume(double hostSeconds);

    // Ends the movies: raw.mov lasts until the stop less the paused time, unless the last
    // frame is 2 s or more older (a still screen), then until that frame. Without any frame
    // raw.mov is removed. Feeding after stop is ignored. `stopHostSeconds` is when the user
    // stopped, which may be a while before the engine gets to finish; without it, now.
    CaptureResult stop(std::optional<double> stopHostSeconds = std::nullopt);

    bool hasFrames() const;
    const CaptureFormat& format() const { return format_; }

private:
    struct Camera;

    std::filesystem::path folder_;
    HostClock clock_;
    CaptureFormat format_;
    CaptureOptions options_;
    std::function<void(const Error&)> onError_;
    MovieOpener openMovie_;
    Milestones milestones_;

    mutable std::mutex mutex_;  // everything below
    PauseClock pauses_;
    bool started_ = false;  // the first frame started the movie
    bool stopped_ = false;
    double firstPts_ = 0;  // re-timed host time of the first frame
    double firstFrameHost_ = 0;
    std::optional<double> lastPts_;  // re-timed time of the latest frame that passed
    std::int64_t lastSlot_ = -1;     // the frame grid's last taken slot
    std::int64_t soundQueued_ = 0;   // samples handed to the writer
    std::int64_t framesDropped_ = 0;
    std::unique_ptr<EncoderQueue> screen_;
    std::unique_ptr<Camera> camera_;
};

}  // namespace lumivid
