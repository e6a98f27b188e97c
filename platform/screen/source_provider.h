#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QRect>

#include "core/common/error.h"

namespace lumivid {

// One display the user can record. On X11 a RandR monitor: a lit output, or a part of the
// screen `xrandr --setmonitor` made a monitor of.
struct DisplayInfo {
    uint32_t id = 0;        // stable while it exists (the RandR output's id, or the monitor's name)
    std::string name;       // the monitor's own name (from its EDID); empty when it has none
    QRect frame;            // in pixels, root-window coordinates, origin top-left
    double scale = 1.0;     // pixels per point: Xft.dpi / 96, else 1.0
    bool builtIn = false;   // the computer's own panel (an eDP, LVDS or DSI connector)
    std::string connector;  // the output's name, such as "HDMI-1", for the log; may be empty

    bool operator==(const DisplayInfo&) const = default;
};

// One window the user can record: a normal top-level client window of another program.
struct WindowInfo {
    uint32_t id = 0;        // the client window's X id
    std::string title;      // _NET_WM_NAME, else WM_NAME; may be empty
    std::string appName;    // the class part of WM_CLASS; never empty for a listed window
    int64_t processId = 0;  // _NET_WM_PID, 0 when the window does not say
    QRect frame;            // the client area (what is captured) in root coordinates, pixels
    // Not a window of the list but whichever one the user picks in the desktop's own dialog when
    // the recording starts (a Wayland desktop lets no program see its windows): its size comes
    // from the recording itself, `frame` only stands in until then, and it has no place on the
    // screen to follow.
    bool chosenByDesktop = false;

    bool operator==(const WindowInfo&) const = default;
};

// What can be recorded right now. Windows run from the front of the stack to the back.
struct ShareableContent {
    std::vector<DisplayInfo> displays;
    std::vector<WindowInfo> windows;

    bool operator==(const ShareableContent&) const = default;
};

// Lists displays and recordable windows. The windows kept are normal ones (not docks,
// menus, the desktop...), larger than 160 × 120, with an application name, not of this
// process. Without a window manager there is no window list: an empty one, not an error.
// Any thread may call it; calls are taken one at a time.
class SourceProvider {
public:
    SourceProvider() = default;
    virtual ~SourceProvider();
    SourceProvider(const SourceProvider&) = delete;
    SourceProvider& operator=(const SourceProvider&) = delete;
    SourceProvider(SourceProvider&&) = delete;
    SourceProvider& operator=(SourceProvider&&) = delete;

    // Fails when the display server cannot be reached or answers nothing usable.
    virtual Result<ShareableContent> content() = 0;
    // Where one window's client area lies now (WindowInfo::frame), asking about that window
    // alone; none when it is gone or the server cannot be reached.
    virtual std::optional<QRect> windowFrame(std::uint32_t windowId) = 0;
};

}  // namespace lumivid
