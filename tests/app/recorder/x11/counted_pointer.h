#pragma once

#include <QPoint>

#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "platform/pointer/pointer_source.h"

namespace lumivid::test {

// The desktop's pointer source, counting the presses it has handed to the recording: a test
// waits for a press to have been read before its next step.
class CountedPointer final : public PointerSource {
public:
    explicit CountedPointer(std::shared_ptr<PointerSource> inner) : inner_(std::move(inner)) {}

    Status start(SampleHandler onSample, PressHandler onPress) override {
        return inner_->start(std::move(onSample), [this, onPress = std::move(onPress)](const PointerPress& press) {
            if (onPress) onPress(press);
            ++presses_;
        });
    }
    void stop() override { inner_->stop(); }
    std::optional<QPoint> position() override { return inner_->position(); }
    PointerLimits limits() const override { return inner_->limits(); }

    int presses() const { return presses_.load(); }

private:
    std::shared_ptr<PointerSource> inner_;
    std::atomic<int> presses_ = 0;
};

}  // namespace lumivid::test
