#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/screen/screen_source.h"

namespace lumivid {

// A screen source driven by the test: deliver() hands one frame of a plain colour to the frame
// handler on the calling thread, fail() ends the capture with an error. start() fails with
// `startFailure` when set, and first calls `whileStarting` when set, on the starting thread,
// so a test can hold a start there, as a slow device would. `ownWindowsShown` and
// `sharedPlaces` make it a desktop that shows our windows in its frames (a Wayland desktop's),
// and one whose own dialog chose the display recorded (or one of those).
class FakeScreenSource final : public ScreenSource {
public:
    Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) override {
        if (whileStarting) whileStarting();
        ++starts;
        if (startFailure) return *startFailure;
        lastConfig = config;
        onFrame_ = std::move(onFrame);
        onError_ = std::move(onError);
        size_ = config.frameSize.value_or(sourceSize);
        running = true;
        return success();
    }
    void stop() override {
        running = false;
        onFrame_ = nullptr;
        onError_ = nullptr;
    }
    QSize frameSize() const override { return running || stats_.delivered > 0 ? size_ : QSize(); }
    ScreenCaptureStats stats() const override { return stats_; }
    bool showsOwnWindows() const override { return ownWindowsShown; }
    std::vector<QRect> sharedDisplays() const override { return sharedPlaces; }
    // Frames come when the test hands them over, however busy the machine: the encoder waits
    // for them rather than dropping, so what a test records does not depend on the load.
    bool deliversInRealTime() const override { return false; }

    // Delivers a frame stamped `hostTime`, every pixel `argb` (0xAARRGGBB, which lies in memory
    // as B, G, R, A), whose picture was made at `madeAt` (at `hostTime` unless given: an earlier
    // time is a picture repeated).
    void deliver(double hostTime, uint32_t argb = 0xFF202020u, std::optional<double> madeAt = std::nullopt) {
        if (!running || !onFrame_) return;
        auto pixels = std::make_shared<std::vector<uint32_t>>(
            static_cast<size_t>(size_.width()) * static_cast<size_t>(size_.height()), argb);
        ScreenFrame frame;
        frame.owner = pixels;
        frame.pixels = reinterpret_cast<const uint8_t*>(pixels->data());
        frame.width = size_.width();
        frame.height = size_.height();
        frame.bytesPerLine = size_.width() * 4;
        frame.hostTime = hostTime;
        frame.madeAt = madeAt.value_or(hostTime);
        frame.sequence = sequence_++;
        ++stats_.delivered;
        onFrame_(frame);
    }
    void fail(const Error& error) {
        if (!running) return;
        running = false;
        if (onError_) onError_(error);
        onFrame_ = nullptr;
        onError_ = nullptr;
    }

    QSize sourceSize{640, 360};  // the size frames get when the config names none
    std::optional<Error> startFailure;
    std::function<void()> whileStarting;
    std::optional<ScreenCaptureConfig> lastConfig;
    bool ownWindowsShown = false;
    std::vector<QRect> sharedPlaces;
    bool running = false;
    int starts = 0;

private:
    FrameHandler onFrame_;
    ErrorHandler onError_;
    QSize size_;
    uint64_t sequence_ = 0;
    ScreenCaptureStats stats_;
};

}  // namespace lumivid
