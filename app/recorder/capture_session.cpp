#include "app/recorder/capture_session.h"

#include <QImage>
#include <cstring>

#include "app/recorder/recorder_log.h"

namespace lumivid {

namespace {

Error fromPlatform(const PlatformError& error) {
    qCWarning(recorderLog) << QString::fromStdString(error.message)
                           << QString::fromStdString(error.cause);
    return Error{"Lumivid", 11, error.message};
}

// The screen source's buffers go back to its small pool at once; the copy waits in the
// encoder's queue instead. One pass over the pixels, the fourth byte left as it is: the
// conversion to YUV ignores it.
QImage copyOf(const ScreenFrame& frame) {
    QImage image(frame.width, frame.height, QImage::Format_RGB32);
    const auto rowBytes = static_cast<std::size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y) {
        std::memcpy(image.scanLine(y), frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.bytesPerLine,
                    rowBytes);
    }
    return image;
}

}  // namespace

CaptureSession::CaptureSession(std::filesystem::path folder, Sources sources,
                               HostClock hostClock)
    : sources_(sources), engine_(std::move(folder), std::move(hostClock)) {}

CaptureSession::~CaptureSession() { stopSources(); }

Status CaptureSession::start(const CapturePlan& plan, FailureHandler onFailure) {
    onFailure_ = std::move(onFailure);
    engine_.setOnError([this](const Error& error) {
        if (onFailure_) onFailure_(error);
    });
    CaptureOptions options;
    options.pixelWidth = plan.pixelSize.width();
    options.pixelHeight = plan.pixelSize.height();
    options.fps = plan.fps;
    options.hevc = plan.hevc;
    options.microphone = plan.microphone;
    options.camera = plan.camera;
    if (auto started = engine_.start(options); !started) return started;

    if (plan.microphone && sources_.microphone != nullptr) {
        auto state = sources_.microphone->start(
            [this](const AudioBuffer& buffer) {
                engine_.addSound(buffer.samples, buffer.hostTime);
            },
            [](const PlatformError& error) {
                // The recording goes on without sound.
                qCWarning(recorderLog) << "The microphone stopped:"
                                       << QString::fromStdString(error.cause);
            });
        if (!state) {
            stopSources();
            return fromPlatform(state.error());
        }
        microphoneRunning_ = *state == DeviceState::running;
    }
    if (plan.camera && sources_.camera != nullptr) {
        auto state = sources_.camera->start(
            [this](const CameraFrame& frame) { engine_.addCameraFrame(frame.image, frame.hostTime); },
            [](const PlatformError& error) {
                qCWarning(recorderLog) << "The camera stopped:"
                                       << QString::fromStdString(error.cause);
            });
        if (!state) {
            stopSources();
            return fromPlatform(state.error());
        }
        cameraRunning_ = *state == DeviceState::running;
    }

    ScreenCaptureConfig config;
    config.target = plan.target;
    config.fps = plan.fps;
    config.ownWindows = OwnWindows::excluded;
    if (sources_.screen == nullptr) {
        stopSources();
        return Error{"Lumivid", 11, "There is no screen to record."};
    }
    auto started = sources_.screen->start(
        config,
        [this](const ScreenFrame& frame) { engine_.addScreenFrame(copyOf(frame), frame.hostTime); },
        [this](const PlatformError& error) {
            if (onFailure_) onFailure_(fromPlatform(error));
        });
    if (!started) {
        stopSources();
        return fromPlatform(started.error());
    }
    screenRunning_ = true;
    return success();
}

void CaptureSession::stopSources() {
    if (screenRunning_) {
        const ScreenCaptureStats stats = sources_.screen->stats();
        qCInfo(recorderLog) << "Screen capture:" << stats.delivered << "frames delivered,"
                            << stats.late << "late," << stats.withoutBuffer << "without a buffer";
        sources_.screen->stop();
    }
    // Stopping a source that never started is safe, and covers a start that failed midway.
    if (sources_.camera != nullptr) sources_.camera->stop();
    if (sources_.microphone != nullptr) sources_.microphone->stop();
    screenRunning_ = cameraRunning_ = microphoneRunning_ = false;
}

}  // namespace lumivid
