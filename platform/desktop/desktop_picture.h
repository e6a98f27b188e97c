#pragma once

#include <optional>
#include <string>

#include <QImage>
#include <QString>

#include "platform/desktop/desktop_settings.h"

namespace lumivid {

// The local file a desktop picture URI names: only file:// URIs on this machine with an
// absolute path. None for anything else (another scheme, another host, a relative path).
std::optional<QString> desktopPictureFile(const std::string& uri);

// The desktop picture `settings` name, decoded; a null image when there is none or it cannot
// be read. Pictures too large to decode safely count as unreadable.
QImage desktopPicture(DesktopSettings& settings);

// The desktop picture from the desktop's own settings. Takes no arguments so it can be handed
// to the renderer as its wallpaper provider.
QImage currentDesktopPicture();

}  // namespace lumivid
