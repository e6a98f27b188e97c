#pragma once

#include <cstdint>

#include <QPoint>

#include "platform/common/x11_connection.h"

namespace lumivid {

// Whether a press at `rootPosition` (root-window pixels) lands on a window of process
// `processId` (_NET_WM_PID): the deepest window the server finds there, through the stack of
// windows as it is now and their input shapes, any window around it up to the root, or the
// client the window manager's frame there holds (its title bar and buttons are that window's).
// A window of another program that holds one of ours (a panel holding a tray icon) is ours only
// where the press falls on ours. Asks the server now, so call it right after the press is read.
bool ownWindowAt(X11Connection& x11, QPoint rootPosition, int64_t processId);

}  // namespace lumivid
