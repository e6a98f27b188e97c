/*
 * Render threads report progress and frames under one mutex; the first offer after a take() calls
 * the hand-over, and later offers only update the kept figures until the main thread's take()
 * collects them and clears the flag.
 */
#include "app/render_model/render_feed.h"

#include <algorithm>
#include <utility>

namespace lumivid {

template <typename Change>
void RenderFeed::offer(Change change) {
    bool handOver = false;
    {
        std::lock_guard lock(mutex_);
        change();
        // True only for the first offer since the last take(); later ones find handedOver_ already
        // set.
        handOver = !std::exchange(handedOver_, true);
    }
    // Called after the lock is released, so the callback never runs while the mutex is held.
    if (handOver && handOver_) handOver_();
}

void RenderFeed::offerProgress(double fraction) {
    offer([&] { progress_ = std::max(progress_, fraction); });
}

void RenderFeed::offerFrame(const ExportFrame& frame) {
    offer([&] {
        // An equal index still replaces the kept frame; only an older one is dropped.
        if (frame.index < frame_.index) return;
        frame_ = frame;
        frameWaiting_ = true;
    });
}

RenderFeed::Figures RenderFeed::take() {
    std::lock_guard lock(mutex_);
    handedOver_ = false;
    Figures figures;
    figures.progress = progress_;
    if (std::exchange(frameWaiting_, false)) {
        figures.frame = frame_;
        // The picture is handed over; its number stays to keep older frames out.
        frame_.image = QImage();
    }
    return figures;
}

}  // namespace lumivid
