#pragma once

#include <memory>
#include <optional>

#include "platform/devices/av_device_reader.h"
#include "platform/devices/camera_source.h"

struct SwsContext;

namespace lumivid {

// The camera through an FFmpeg input: the first /dev/video* (v4l2) unless given another.
class AvCameraSource final : public CameraSource {
public:
    explicit AvCameraSource(std::optional<DeviceInput> input = {});
    ~AvCameraSource() override;

    std::optional<std::string> deviceName() override;
    std::string missingText() override;
    Result<DeviceState> start(FrameHandler onFrame, ErrorHandler onError) override;
    void stop() override;

    // The first video device in /dev (by number) this process may read, none without one.
    static std::optional<std::string> firstVideoDevice();

private:
    std::optional<DeviceInput> input();

    std::optional<DeviceInput> given_;
    std::unique_ptr<AvDeviceReader> reader_;
    SwsContext* scaler_ = nullptr;  // used only on the reading thread
};

}  // namespace lumivid
