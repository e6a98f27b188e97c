#pragma once

#include <QMargins>

#include <chrono>
#include <optional>

class QWindow;

namespace lumivid {

// The frame the window manager draws around `window` (its title bar and borders), as its
// _NET_FRAME_EXTENTS property gives it. A window not yet mapped has none: the window manager is
// asked for it (_NET_REQUEST_FRAME_EXTENTS), so a window can be sized to fit with its frame
// before it shows. Waits for the answer on a connection of its own and gives up after `limit`.
// None without X11, or where the window manager does not answer (it draws no frame, or none is
// running).
std::optional<QMargins> windowFrameExtents(QWindow* window,
                                           std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

}  // namespace lumivid
