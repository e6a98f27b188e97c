#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QImage>

#include "core/common/error.h"
#include "platform/devices/device_input.h"

namespace lumivid {

struct CameraFrame {
    QImage image;           // Format_ARGB32_Premultiplied, opaque
    double hostTime = 0.0;  // host-clock seconds at which the camera took it
};

// The camera (on Linux the first /dev/video* through libavdevice's v4l2 input).
class CameraSource {
public:
    // Both run on the source's own reading thread. The error handler runs at most once, when
    // the device stops delivering (unplugged); no frame follows it.
    using FrameHandler = std::function<void(const CameraFrame&)>;
    using ErrorHandler = std::function<void(const Error&)>;

    CameraSource() = default;
    virtual ~CameraSource();
    CameraSource(const CameraSource&) = delete;
    CameraSource& operator=(const CameraSource&) = delete;
    CameraSource(CameraSource&&) = delete;
    CameraSource& operator=(CameraSource&&) = delete;

    // The device that start() would open; none when there is no camera.
    virtual std::optional<std::string> deviceName() = 0;
    // Why deviceName() has none, as one sentence in the user's words.
    virtual std::string missingText() { return "No camera was found."; }
    // Opens the device and starts delivering; DeviceState::none (not an error) without a
    // device. Fails when a device exists but cannot be opened or decoded.
    virtual Result<DeviceState> start(FrameHandler onFrame, ErrorHandler onError) = 0;
    // Waits for the reading thread; no handler runs after it returns. Safe when not started.
    virtual void stop() = 0;
};

}  // namespace lumivid
