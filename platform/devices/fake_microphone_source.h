/*
 * A MicrophoneSource for tests. start counts the call and then either fails, reports no device, or
 * keeps the handlers and marks itself running. deliver sends buffers of constant samples, and fail
 * reports an error. Both use the test's own thread, and only while running.
 */
#pragma once

#include <optional>
#include <string>

#include "platform/devices/microphone_source.h"

namespace lumivid {

// A microphone driven by the test; without `device` it has none.
class FakeMicrophoneSource final : public MicrophoneSource {
public:
    std::optional<std::string> deviceName() override { return device; }
    Result<DeviceState> start(BufferHandler onBuffer, ErrorHandler onError) override {
        ++starts;
        // A set startFailure wins even without a device, and starts counts every call, failed ones
        // included.
        if (startFailure) return *startFailure;
        if (!device) return DeviceState::none;
        onBuffer_ = std::move(onBuffer);
        onError_ = std::move(onError);
        running = true;
        return DeviceState::running;
    }
    void stop() override {
        running = false;
        onBuffer_ = nullptr;
        onError_ = nullptr;
    }

    // `count` samples of `value` starting at `hostTime`.
    void deliver(double hostTime, size_t count = 1024, float value = 0.0f) {
        if (!running || !onBuffer_) return;
        AudioBuffer buffer;
        // With count 0 the buffer is empty but is still delivered.
        buffer.samples.assign(count, value);
        buffer.hostTime = hostTime;
        onBuffer_(buffer);
    }
    void fail(const Error& error) {
        if (!running) return;
        // running is cleared before the error handler runs, so later deliver calls send nothing.
        running = false;
        if (onError_) onError_(error);
    }

    std::optional<std::string> device = std::string("Fake microphone");
    std::optional<Error> startFailure;
    bool running = false;
    int starts = 0;

private:
    BufferHandler onBuffer_;
    ErrorHandler onError_;
};

}  // namespace lumivid
