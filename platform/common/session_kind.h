#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumivid {

// Reads one variable of the environment: its value when present, none when absent. Tests pass
// a table instead of the process's own environment.
using VariableLookup = std::function<std::optional<std::string>(const char* name)>;

// The kind of desktop session the process runs in, which decides the desktop services used.
enum class SessionKind { x11, wayland };

// A Wayland session when WAYLAND_DISPLAY names a display or XDG_SESSION_TYPE says "wayland",
// even where DISPLAY is set too: that display is XWayland, which sees only the windows of X11
// programs, so neither its screen nor its key grabs serve a recorder. X11 otherwise.
SessionKind sessionKind(const VariableLookup& variable);
// The same for this process's environment, read afresh.
SessionKind currentSessionKind();

// The Qt platform for our own windows, or none to leave Qt's choice alone. On a Wayland session
// with XWayland there, the bar, the countdown, the area picker and the overlays go through it
// (falling back to Wayland should it not answer), so they are placed and kept on top as on X11;
// a platform the user chose (QT_QPA_PLATFORM) is left as it is.
std::optional<std::string> windowPlatform(const VariableLookup& variable);

}  // namespace lumivid
