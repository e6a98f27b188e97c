#pragma once

#include <functional>
#include <mutex>

#include <QImage>

#include "core/export/export_frame.h"

namespace lumivid {

// What a render's threads report, gathered for the main thread: the largest share done so far
// and the newest preview. The threads offer, in any order and as often as they like; the first
// offer after a take() asks for one hand-over (`handOver`, called on the offering thread), and
// the main thread then take()s everything at once. Offers that arrive late never move the
// figures back: a smaller share is ignored, and so is a frame older than the one kept.
class RenderFeed {
public:
    explicit RenderFeed(std::function<void()> handOver) : handOver_(std::move(handOver)) {}

    void offerProgress(double fraction);
    void offerFrame(const ExportFrame& frame);

    struct Figures {
        double progress = 0.0;
        ExportFrame frame;  // the newest frame, or an empty image when none came since the last take
    };
    Figures take();

private:
    template <typename Change>
    void offer(Change change);

    std::function<void()> handOver_;
    std::mutex mutex_;
    double progress_ = 0.0;
    ExportFrame frame_;
    bool frameWaiting_ = false;
    bool handedOver_ = false;
};

}  // namespace lumivid
