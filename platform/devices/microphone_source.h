#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "platform/devices/device_input.h"

namespace lumivid {

// Sound from the microphone: 48 kHz, one channel, 32-bit float samples.
struct AudioBuffer {
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 1;

    std::vector<float> samples;
    double hostTime = 0.0;  // host-clock seconds of the first sample

    double duration() const { return static_cast<double>(samples.size()) / kSampleRate; }
};

// The microphone (on Linux PulseAudio's default source through libavdevice).
class MicrophoneSource {
public:
    // Both run on the source's own reading thread; the error handler at most once.
    using BufferHandler = std::function<void(const AudioBuffer&)>;
    using ErrorHandler = std::function<void(const Error&)>;

    MicrophoneSource() = default;
    virtual ~MicrophoneSource();
    MicrophoneSource(const MicrophoneSource&) = delete;
    MicrophoneSource& operator=(const MicrophoneSource&) = delete;
    MicrophoneSource(MicrophoneSource&&) = delete;
    MicrophoneSource& operator=(MicrophoneSource&&) = delete;

    // The input start() would open; none when there is no sound server or source.
    virtual std::optional<std::string> deviceName() = 0;
    // Why deviceName() has none, as one sentence in the user's words.
    virtual std::string missingText() { return "No microphone was found."; }
    // DeviceState::none (not an error) without a device.
    virtual Result<DeviceState> start(BufferHandler onBuffer, ErrorHandler onError) = 0;
    virtual void stop() = 0;
};

}  // namespace lumivid
