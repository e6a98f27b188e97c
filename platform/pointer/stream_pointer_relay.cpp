#include "platform/pointer/stream_pointer_relay.h"

#include <utility>

namespace lumivid {

void StreamPointerRelay::begin(ScreenCastCursor mode, QPoint origin) {
    const std::lock_guard lock(mutex_);
    mode_ = mode;
    origin_ = origin;
    position_.reset();
}

void StreamPointerRelay::tell(const StreamCursor& cursor) {
    const std::lock_guard lock(mutex_);
    // A desktop that draws the pointer into the picture may still send metadata; only the mode
    // that was granted says whether it is the whole truth.
    if (mode_ != ScreenCastCursor::metadata) return;
    std::optional<PointerSample> sample;
    if (cursor.visible) sample = PointerSample{cursor.hostTime, cursor.position + origin_};
    position_ = sample ? std::optional(sample->position) : std::nullopt;
    if (listener_) listener_(sample);
}

void StreamPointerRelay::end() {
    const std::lock_guard lock(mutex_);
    mode_.reset();
    position_.reset();
}

void StreamPointerRelay::listen(Listener listener) {
    // Under the lock: a listener being called finishes before the old one is dropped.
    const std::lock_guard lock(mutex_);
    listener_ = std::move(listener);
}

std::optional<ScreenCastCursor> StreamPointerRelay::cursorMode() const {
    const std::lock_guard lock(mutex_);
    return mode_;
}

std::optional<QPoint> StreamPointerRelay::position() const {
    const std::lock_guard lock(mutex_);
    return position_;
}

}  // namespace lumivid
