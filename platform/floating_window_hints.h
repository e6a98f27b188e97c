#pragma once

class QWindow;

namespace lumivid {

// What the recorder's floating panels ask of the window manager beyond Qt's own window flags.
// On a session without X11 (the offscreen platform of the tests, say) both do nothing.

// Asks for the window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF and the sticky state).
// Call it before the window is first shown and again after showing, as window managers read
// the properties at mapping and later only through requests.
void keepOnEveryWorkspace(QWindow* window);

// Whether a compositing manager runs on the default screen: only then do translucent
// windows show what lies beneath them; without one they show black where they are clear.
bool compositorRunning();

}  // namespace lumivid
