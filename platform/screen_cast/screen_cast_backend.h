#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "core/common/error.h"
#include "platform/screen_cast/screen_cast_portal.h"

namespace lumivid {

// xdg-desktop-portal hands a program's screen-cast questions to a backend of the desktop's own
// (GNOME's, KDE Plasma's, the wlroots one of sway and its kin), and it is that backend that
// starts the stream, or never does. People know a backend by its package's name.

// The package name of the backend that shares the screen, from the well-known names on the
// session bus (org.freedesktop.impl.portal.desktop.<backend>) of those that can: where several
// run, the one the desktop's names (XDG_CURRENT_DESKTOP, "ubuntu:GNOME") go with; where none
// runs, the one those names go with. None when neither tells.
std::optional<std::string> screenCastBackendName(const std::vector<std::string>& busNames,
                                                 const std::optional<std::string>& currentDesktop);
// The same, asking the bus known to Qt by `busName` (empty: the session bus) while waiting, with
// this process's XDG_CURRENT_DESKTOP. Any thread.
std::optional<std::string> screenCastBackendName(const QString& busName = {});

// A desktop whose portal granted the screen but did not start its stream, in the user's words:
// the portal named (`backend`, else as the desktop's screen-sharing portal) and what to do.
Error portalDidNotStream(ScreenCastCode code, const std::optional<std::string>& backend, std::string cause);

}  // namespace lumivid
