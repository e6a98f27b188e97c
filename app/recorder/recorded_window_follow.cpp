#include "app/recorder/recorded_window_follow.h"

#include <QRect>

#include "core/recording/event_logger.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

void RecordedWindowFollow::begin(std::optional<std::uint32_t> windowId, const QRectF& rect) {
    windowId_ = windowId;
    logRect_ = rect;
}

void RecordedWindowFollow::follow(EventLogger& logger) {
    if (!windowId_ || !sources_) return;
    // That window alone: listing every window each half second would cost far more.
    const std::optional<QRect> frame = sources_->windowFrame(*windowId_);
    if (!frame || QRectF(*frame) == logRect_) return;
    logRect_ = *frame;
    logger.moveRect(logRect_);
}

}  // namespace lumivid
