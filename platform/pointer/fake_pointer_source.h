#pragma once

#include <optional>

#include "platform/pointer/pointer_source.h"

namespace lumivid {

// A pointer driven by the test: sample() and press() call the handlers at once, on the test's
// thread, where the real source calls them on its sampler thread.
class FakePointerSource final : public PointerSource {
public:
    Status start(SampleHandler onSample, PressHandler onPress) override {
        ++starts;
        if (startFailure) return *startFailure;
        onSample_ = std::move(onSample);
        onPress_ = std::move(onPress);
        running = true;
        return success();
    }
    void stop() override {
        running = false;
        onSample_ = nullptr;
        onPress_ = nullptr;
    }
    std::optional<QPoint> position() override { return current; }
    PointerLimits limits() const override { return reportedLimits; }

    void sample(double hostTime, QPoint at) {
        current = at;
        if (running && onSample_) onSample_({hostTime, at});
    }
    void press(double hostTime, QPoint at, PointerButton button = PointerButton::left, bool onOwnWindow = false) {
        current = at;
        if (running && onPress_) onPress_({hostTime, at, button, onOwnWindow});
    }

    std::optional<QPoint> current;
    PointerLimits reportedLimits;  // what limits() answers
    std::optional<Error> startFailure;
    bool running = false;
    int starts = 0;

private:
    SampleHandler onSample_;
    PressHandler onPress_;
};

}  // namespace lumivid
