#pragma once

#include <chrono>

class QWindow;

namespace lumivid {

// What the recorder's floating panels ask of the window manager beyond Qt's own window flags.
// On a session without X11 (the offscreen platform of the tests, say) both do nothing.

// Asks for the window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF and the sticky state).
// Call it before the window is first shown and again after showing, as window managers read
// the properties at mapping and later only through requests.
void keepOnEveryWorkspace(QWindow* window);

// Waits until the X server has taken a window that was just hidden off the screen, the window
// manager's frame around it included, so that a grab of the screen taken next shows what lies
// beneath instead of what is left of the window. Waits on the server's own notice of the unmap
// (on a connection of its own, so Qt's events are left alone) and gives up after `limit`.
void waitUntilOffScreen(QWindow* window, std::chrono::milliseconds limit = std::chrono::milliseconds(1000));

// Waits until the X server has done everything this application's windows asked of it so far
// (a round trip on their connection): what a window just drew is on the screen afterwards.
void finishWindowSystemRequests();

// Whether a compositing manager runs on the default screen: only then do translucent
// windows show what lies beneath them; without one they show black where they are clear.
bool compositorRunning();

}  // namespace lumivid
