#pragma once

#include <memory>
#include <optional>

#include "platform/devices/av_device_reader.h"
#include "platform/devices/microphone_source.h"

struct SwrContext;

namespace lumivid {

// The microphone through an FFmpeg input: PulseAudio's (or PipeWire's) default source unless
// given another, converted to 48 kHz mono float.
class AvMicrophoneSource final : public MicrophoneSource {
public:
    explicit AvMicrophoneSource(std::optional<DeviceInput> input = {});
    ~AvMicrophoneSource() override;

    std::optional<std::string> deviceName() override;
    std::string missingText() override;
    Result<DeviceState> start(BufferHandler onBuffer, ErrorHandler onError) override;
    void stop() override;

private:
    std::optional<DeviceInput> input();

    std::optional<DeviceInput> given_;
    std::unique_ptr<AvDeviceReader> reader_;
    SwrContext* resampler_ = nullptr;  // used only on the reading thread
};

}  // namespace lumivid
