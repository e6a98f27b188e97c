/*
 * A CameraSource for tests. start counts the call and then either fails, reports no device, or
 * keeps the handlers and marks itself running. deliver and fail then call those handlers on the
 * test's own thread, and only while running.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/devices/camera_source.h"

namespace lumivid {

// A camera driven by the test; without `device` it has none, as on a machine without one.
class FakeCameraSource final : public CameraSource {
public:
    std::optional<std::string> deviceName() override { return device; }
    Result<DeviceState> start(FrameHandler onFrame, ErrorHandler onError) override {
        ++starts;
        // A set startFailure wins even without a device, and starts counts every call, failed ones
        // included.
        if (startFailure) return *startFailure;
        if (!device) return DeviceState::none;
        onFrame_ = std::move(onFrame);
        onError_ = std::move(onError);
        running = true;
        return DeviceState::running;
    }
    void stop() override {
        running = false;
        onFrame_ = nullptr;
        onError_ = nullptr;
    }

    void deliver(double hostTime, QSize size = {320, 240}) {
        if (!running || !onFrame_) return;
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A solid fill keeps the image opaque, as CameraFrame expects.
        image.fill(Qt::darkCyan);
        onFrame_({image, hostTime});
    }
    void fail(const Error& error) {
        if (!running) return;
        // running is cleared before the error handler runs, so later deliver calls send nothing,
        // as after a real device error.
        running = false;
        if (onError_) onError_(error);
    }

    std::optional<std::string> device = std::string("Fake camera");
    std::optional<Error> startFailure;
    bool running = false;
    int starts = 0;

private:
    FrameHandler onFrame_;
    ErrorHandler onError_;
};

}  // namespace lumivid
