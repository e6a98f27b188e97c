/*
 * Tells whether a Wayland desktop can be asked for the screen by probing its screen-cast portal
 * and keeping the offer it returns; preflight reuses a kept offer of displays or windows, while
 * request probes again every time.
 */
#include "platform/screen_cast/portal_screen_access.h"

#include <utility>

#include "platform/common/platform_log.h"

namespace lumivid {

PortalScreenAccess::PortalScreenAccess(QString busName, std::chrono::milliseconds timeout)
    : busName_(std::move(busName)), timeout_(timeout) {}

bool PortalScreenAccess::ask() {
    const Result<ScreenCastOffer> probed = ScreenCastPortal::probe(busName_, timeout_);
    if (!probed) {
        qCInfo(lcPlatform, "no screen access: %s", probed.error().describe().c_str());
        // A failed probe drops the old offer, so tellsPointer turns false with it.
        offer_.reset();
        return false;
    }
    offer_ = *probed;
    return offer_->sources.testAnyFlags(ScreenCastSource::monitor | ScreenCastSource::window);
}

bool PortalScreenAccess::preflight() {
    if (offer_ && offer_->sources.testAnyFlags(ScreenCastSource::monitor | ScreenCastSource::window)) return true;
    return ask();
}

bool PortalScreenAccess::request() { return ask(); }

bool PortalScreenAccess::tellsPointer() const {
    return offer_ && offer_->cursorModes.testFlag(ScreenCastCursor::metadata);
}

}  // namespace lumivid
