#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "core/common/error.h"
#include "platform/devices/device_input.h"

extern "C" {
#include <libavformat/avformat.h>
}

struct AVCodecContext;
struct AVFrame;

namespace lumivid {

// Reads one stream of an FFmpeg input device on a thread of its own and decodes it: the code
// the camera and the microphone share, whatever the device (v4l2, pulse, or lavfi in tests).
class AvDeviceReader {
public:
    // Each decoded frame with the host time of its first sample.
    using FrameHandler = std::function<void(const AVFrame& frame, double hostTime)>;
    using ErrorHandler = std::function<void(const Error&)>;

    static Result<std::unique_ptr<AvDeviceReader>> open(const DeviceInput& input, AVMediaType type);
    ~AvDeviceReader();
    AvDeviceReader(const AvDeviceReader&) = delete;
    AvDeviceReader& operator=(const AvDeviceReader&) = delete;
    AvDeviceReader(AvDeviceReader&&) = delete;
    AvDeviceReader& operator=(AvDeviceReader&&) = delete;

    const AVCodecContext& codec() const { return *codec_; }

    void start(FrameHandler onFrame, ErrorHandler onError);
    // Interrupts a read that waits on the device and joins the thread.
    void stop();

private:
    struct Handles;
    AvDeviceReader();
    void run(const std::stop_token& stop);
    double hostTimeOf(const AVFrame& frame, double arrival);

    std::unique_ptr<Handles> handles_;
    AVCodecContext* codec_ = nullptr;  // owned by handles_
    int stream_ = -1;
    FrameHandler onFrame_;
    ErrorHandler onError_;
    std::atomic<bool> stopping_{false};
    std::jthread thread_;
    // Inputs whose clock is neither the host clock nor the wall clock (lavfi starts at 0)
    // are placed by the arrival of their first frame.
    bool anchored_ = false;
    double anchor_ = 0.0;
};

// Where a time stamp of an input lies on the host clock: device clocks are the wall clock
// (pulse) or CLOCK_MONOTONIC (v4l2); a stamp within a second of either "now" is taken as
// that clock's. None when it matches neither.
std::optional<double> hostTimeOfDeviceStamp(double stampSeconds, double wallNow, double hostNow);

}  // namespace lumivid
