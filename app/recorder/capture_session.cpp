#include "app/recorder/capture_session.h"

#include <cmath>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

Error fromPlatform(const Error& error) {
    qCWarning(recorderLog) << QString::fromStdString(error.message) << QString::fromStdString(error.cause);
    return Error{LumividCode::captureFailed, error.message, error.cause};
}

// Why a device asked for records nothing: what the platform says of a missing one, or the
// error of one that would not open (logged with its cause).
QString whyMissing(const Result<DeviceState>& state, const std::string& missing) {
    if (state) return QString::fromStdString(missing);
    qCWarning(recorderLog) << "Recording without it:" << QString::fromStdString(state.error().message)
                           << QString::fromStdString(state.error().cause);
    return QString::fromStdString(state.error().message);
}

}  // namespace

CaptureSession::CaptureSession(std::filesystem::path folder, Sources sources, HostClock hostClock)
    : sources_(sources), hostClock_(hostClock), engine_(std::move(folder), std::move(hostClock)) {}

CaptureSession::~CaptureSession() { stopSources(); }

Status CaptureSession::start(const CapturePlan& plan, FailureHandler onFailure) {
    onFailure_ = std::move(onFailure);
    engine_.setOnError([this](const Error& error) {
        if (onFailure_) onFailure_(error);
    });
    if (plan.sizeFromScreen) {
        // Only the running screen knows its size (the window the user picked in the desktop's
        // own dialog): it starts first, and the movie is opened at the size its frames have.
        if (Status started = startScreen(plan, std::nullopt); !started) return started;
        startDevices(plan);
        if (Status started = startEngine(plan, screenSize_); !started) {
            stopSources();
            return started;
        }
        return success();
    }
    // The devices before the movie: whether it gets a sound track depends on the microphone.
    startDevices(plan);
    if (Status started = startEngine(plan, plan.pixelSize); !started) {
        stopSources();
        return started;
    }
    // The movie was opened at the plan's size: every frame must have it. A Wayland desktop's
    // stream is the display the user picked in its own chooser, whose size may differ from the
    // one listed (another display, a scaled one); it is fitted, keeping its proportions.
    const QSize size = plan.pixelSize.toSize();
    return startScreen(plan, size.isEmpty() ? std::nullopt : std::optional(size));
}

Status CaptureSession::startEngine(const CapturePlan& plan, QSizeF pixelSize) {
    CaptureOptions options;
    // The engine keeps even sides of it, as its encoder needs.
    options.pixelWidth = pixelSize.width();
    options.pixelHeight = pixelSize.height();
    options.fps = plan.fps;
    options.hevc = plan.hevc;
    options.microphone = microphoneRunning_;
    options.camera = plan.camera;
    if (sources_.screen != nullptr && !sources_.screen->deliversInRealTime()) {
        options.whenEncoderBusy = EncoderQueue::WhenFull::wait;
    }
    return engine_.start(options);
}

void CaptureSession::startDevices(const CapturePlan& plan) {
    if (plan.microphone) {
        if (sources_.microphone == nullptr) {
            microphoneMissing_ = QStringLiteral("No microphone was found.");
        } else {
            const Result<DeviceState> state = sources_.microphone->start(
                [this](const AudioBuffer& buffer) {
                    microphoneHeard_.store(buffer.hostTime + buffer.duration());
                    if (begun(buffer.hostTime)) engine_.addSound(buffer.samples, buffer.hostTime);
                },
                [this](const Error& error) { deviceLost(CaptureDevice::microphone, microphoneHeard_, error); });
            microphoneRunning_ = state && *state == DeviceState::running;
            if (!microphoneRunning_) microphoneMissing_ = whyMissing(state, sources_.microphone->missingText());
        }
    }
    if (plan.camera) {
        if (sources_.camera == nullptr) {
            cameraMissing_ = QStringLiteral("No camera was found.");
        } else {
            const Result<DeviceState> state = sources_.camera->start(
                [this](const CameraFrame& frame) {
                    cameraHeard_.store(frame.hostTime);
                    if (begun(frame.hostTime)) engine_.addCameraFrame(frame.image, frame.hostTime);
                },
                [this](const Error& error) { deviceLost(CaptureDevice::camera, cameraHeard_, error); });
            cameraRunning_ = state && *state == DeviceState::running;
            if (!cameraRunning_) cameraMissing_ = whyMissing(state, sources_.camera->missingText());
        }
    }
}

Status CaptureSession::startScreen(const CapturePlan& plan, std::optional<QSize> frameSize) {
    ScreenCaptureConfig config;
    config.target = plan.target;
    config.fps = plan.fps;
    config.ownWindows = OwnWindows::excluded;
    config.frameSize = frameSize;
    if (sources_.screen == nullptr) {
        stopSources();
        return Error{LumividCode::captureFailed, "There is no screen to record."};
    }
    auto started = sources_.screen->start(
        config,
        // No copy: the picture waits in the encoder's queue in the source's own buffer. A
        // fresh 8 MB picture per frame cost page faults and a copy on the capture thread,
        // enough to make it miss its next tick.
        [this](const ScreenFrame& frame) {
            if (begun(frame.hostTime) && clearOfOwnWindows(frame)) engine_.addScreenFrame(frame.view(), frame.hostTime);
        },
        [this](const Error& error) {
            if (onFailure_) onFailure_(fromPlatform(error));
        });
    if (!started) {
        stopSources();
        return fromPlatform(started.error());
    }
    screenRunning_ = true;
    screenSize_ = sources_.screen->frameSize();
    return success();
}

void CaptureSession::dropScreenUntil(double madeFrom, double shownFrom) {
    screenMadeFrom_.store(madeFrom);
    screenShownFrom_.store(shownFrom);
    screenClear_.store(false);
}

bool CaptureSession::clearOfOwnWindows(const ScreenFrame& frame) {
    if (screenClear_.load()) return true;
    if (frame.madeAt < screenMadeFrom_.load() && frame.hostTime < screenShownFrom_.load()) return false;
    // From here on the screen is as it is: later frames, repeats included, all go in.
    screenClear_.store(true);
    return true;
}

void CaptureSession::deviceLost(CaptureDevice device, const std::atomic<double>& lastHeard, const Error& error) {
    // The recording goes on without it: the screen is what the user came for.
    const bool microphone = device == CaptureDevice::microphone;
    qCWarning(recorderLog) << (microphone ? "The microphone stopped:" : "The camera stopped:")
                           << QString::fromStdString(error.message) << QString::fromStdString(error.cause);
    const double heard = lastHeard.load();
    if (onDeviceLost_) onDeviceLost_(device, std::isnan(heard) ? hostClock_() : heard);
}

void CaptureSession::stopSources() {
    if (screenRunning_) {
        const ScreenCaptureStats stats = sources_.screen->stats();
        qCInfo(recorderLog) << "Screen capture:" << stats.delivered << "frames delivered," << stats.late << "late,"
                            << stats.withoutBuffer << "without a buffer";
        sources_.screen->stop();
    }
    // Stopping a source that never started is safe, and covers a start that failed midway.
    if (sources_.camera != nullptr) sources_.camera->stop();
    if (sources_.microphone != nullptr) sources_.microphone->stop();
    screenRunning_ = cameraRunning_ = microphoneRunning_ = false;
}

}  // namespace lumivid
