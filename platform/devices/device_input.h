#pragma once

#include <map>
#include <string>

namespace lumivid {

// An FFmpeg input device and what to open on it: {"v4l2", "/dev/video0"}, {"pulse",
// "default"}, or for tests {"lavfi", "testsrc=size=320x240:rate=30,realtime"}. The camera and
// the microphone read every input through the same code, so the tests exercise it.
struct DeviceInput {
    std::string format;
    std::string url;
    std::map<std::string, std::string> options;  // demuxer options, such as "framerate"

    bool operator==(const DeviceInput&) const = default;
};

// Whether a device source is delivering. Having no device is a state, not an error.
enum class DeviceState { none, running };

}  // namespace lumivid
