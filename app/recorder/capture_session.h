#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "core/common/error.h"
#include "core/recording/capture_engine.h"
#include "platform/devices/camera_source.h"
#include "platform/devices/microphone_source.h"
#include "platform/screen/screen_source.h"

namespace lumivid {

// A device that may stop on its own while the screen goes on being recorded.
enum class CaptureDevice { microphone, camera };

// What one recording captures, worked out by the controller from the user's choice.
struct CapturePlan {
    CaptureTarget target;
    QSizeF pixelSize;  // what the screen source delivers, in pixels
    // The size is the screen's to say once it runs (a window the desktop's own dialog chooses):
    // `pixelSize` stands in until then and is not used.
    bool sizeFromScreen = false;
    int fps = 60;
    bool hevc = false;
    bool microphone = false;
    bool camera = false;
};

// The capture engine of one recording wired to the platform's screen, microphone and camera.
// The sources hand their frames and buffers to the engine on their own threads; the engine
// encodes on its own. Failures that end the recording (the screen stopped delivering, a
// movie could not be written) reach `onFailure` on whatever thread they happen. A microphone or
// a camera that is not there or will not open does not stop the recording either: it is made
// without that device, which microphoneMissing() and cameraMissing() say why; one that stops
// (unplugged, its server gone) does not end it: it goes on without that device, and
// `onDeviceLost` says so. The devices open at start() but nothing is recorded before begin(): a
// recording is made ready during the countdown and begins when it ends.
class CaptureSession {
public:
    struct Sources {
        ScreenSource* screen = nullptr;
        MicrophoneSource* microphone = nullptr;
        CameraSource* camera = nullptr;
    };
    using FailureHandler = std::function<void(const Error&)>;
    // On the device's own thread, at most once a device: the host time its last sound or
    // picture ended (when nothing came from it, the moment it stopped).
    using DeviceLostHandler = std::function<void(CaptureDevice device, double lastHeardHostSeconds)>;

    CaptureSession(std::filesystem::path folder, Sources sources, HostClock hostClock);
    // Stops whatever still runs; an engine that was not finished leaves its fragments.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // The microphone and the camera first, then the engine (it creates raw.mov, with a sound
    // track only when the microphone runs: a track that nothing could fill would be empty), the
    // screen last; for a plan whose size is the screen's, the screen first, at its own size, and
    // the engine at that size (its frames before begin() go nowhere either way). When a step
    // fails, everything started before it is stopped again, so no device stays open, and the
    // error is returned. A microphone or camera that is missing or does not open is no failure.
    Status start(const CapturePlan& plan, FailureHandler onFailure);
    // Before start(): who hears of a microphone or a camera that stopped.
    void setOnDeviceLost(DeviceLostHandler onDeviceLost) { onDeviceLost_ = std::move(onDeviceLost); }
    // Before start(): the moments of the recording its journal keeps.
    void setMilestones(CaptureEngine::Milestones milestones) { engine_.setMilestones(std::move(milestones)); }
    // Any thread: frames, sound and camera pictures stamped from `hostSeconds` on are recorded.
    void begin(double hostSeconds) { beginsAt_.store(hostSeconds); }
    // Any thread, before begin(), for a desktop whose frames show our own windows: the screen's
    // frames are dropped until one shows a picture made at or after `madeFrom`, or one comes at or
    // after `shownFrom`, by when the desktop has sent whatever newer picture it had (so the one it
    // repeats is the screen as it is). Windows of ours that left the screen a little before
    // `madeFrom`, the compositor's delay, are then in no frame recorded.
    void dropScreenUntil(double madeFrom, double shownFrom);

    void pause(double hostSeconds) { engine_.pause(hostSeconds); }
    void resume(double hostSeconds) { engine_.resume(hostSeconds); }

    // Main thread: no frame or buffer arrives after it returns.
    void stopSources();
    // Any thread, after stopSources(): finishes the movies, which end at `stopHostSeconds`.
    CaptureResult finish(double stopHostSeconds) { return engine_.stop(stopHostSeconds); }
    bool hasFrames() const { return engine_.hasFrames(); }
    // After start(): the size the screen's frames have, which the movie has (to even sides).
    QSize screenSize() const { return screenSize_; }
    bool microphoneRunning() const { return microphoneRunning_; }
    bool cameraRunning() const { return cameraRunning_; }
    // After start(): why the device the plan asked for records nothing, one sentence in the
    // user's words (none was found, or it did not open); empty when it runs or was not asked for.
    const QString& microphoneMissing() const { return microphoneMissing_; }
    const QString& cameraMissing() const { return cameraMissing_; }

private:
    bool begun(double hostSeconds) const { return hostSeconds >= beginsAt_.load(); }
    // On the screen's thread: whether the frame comes after our windows left the screen.
    bool clearOfOwnWindows(const ScreenFrame& frame);
    Status startEngine(const CapturePlan& plan, QSizeF pixelSize);
    void startDevices(const CapturePlan& plan);
    Status startScreen(const CapturePlan& plan, std::optional<QSize> frameSize);
    // On the device's thread: logs why and tells the owner when the device was last heard.
    void deviceLost(CaptureDevice device, const std::atomic<double>& lastHeard, const Error& error);

    Sources sources_;
    std::atomic<double> beginsAt_{std::numeric_limits<double>::infinity()};
    std::atomic<double> screenMadeFrom_{-std::numeric_limits<double>::infinity()};
    std::atomic<double> screenShownFrom_{-std::numeric_limits<double>::infinity()};
    std::atomic<bool> screenClear_{true};  // a frame has come after our windows left
    FailureHandler onFailure_;  // before the engine, whose threads may call it until they end
    DeviceLostHandler onDeviceLost_;
    // Where each device's latest sound or picture ended, on the host clock; written on the
    // device's thread, read there when it stops. NaN until it delivers.
    std::atomic<double> microphoneHeard_{std::numeric_limits<double>::quiet_NaN()};
    std::atomic<double> cameraHeard_{std::numeric_limits<double>::quiet_NaN()};
    HostClock hostClock_;
    CaptureEngine engine_;
    QSize screenSize_;
    bool screenRunning_ = false;
    bool microphoneRunning_ = false;
    bool cameraRunning_ = false;
    QString microphoneMissing_;
    QString cameraMissing_;
};

}  // namespace lumivid
