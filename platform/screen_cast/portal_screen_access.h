#pragma once

#include <chrono>
#include <optional>

#include <QString>

#include "platform/screen/screen_access.h"
#include "platform/screen_cast/screen_cast_portal.h"

namespace lumivid {

// Screen access on a Wayland desktop. There no application records the screen on its own: each
// recording asks the desktop through its screen-cast portal, whose chooser is the user's
// permission (not shown again where the portal remembers the last choice, through the restore
// token ScreenCastPortal saves). Nothing can be granted before a recording, so "allowed" here
// means the desktop can be asked: its ScreenCast portal is on the session bus and records
// displays or windows. A user's no comes as that recording's error (ScreenCastCode::refused).
class PortalScreenAccess final : public ScreenAccess {
public:
    // `busName` as in ScreenCastPortalSetup.
    explicit PortalScreenAccess(QString busName = {},
                                std::chrono::milliseconds timeout = std::chrono::milliseconds{5000});

    // Asks the portal until it has said yes, then keeps the yes: a desktop's portal does not go
    // away under a running session, and a recording reports its own error if it does.
    bool preflight() override;
    // There is nothing to prompt for before a recording: asks the portal again.
    bool request() override;
    // Where the portal offers the pointer beside its pictures.
    bool tellsPointer() const override;

    // What the portal offered when it was last asked; none before it has answered.
    const std::optional<ScreenCastOffer>& offer() const { return offer_; }

private:
    bool ask();

    QString busName_;
    std::chrono::milliseconds timeout_;
    std::optional<ScreenCastOffer> offer_;
};

}  // namespace lumivid
