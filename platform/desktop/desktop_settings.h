#pragma once

#include <optional>
#include <string>

namespace lumivid {

// The desktop's own preferences that the app follows. Each answer is none when the desktop
// does not say (no such setting installed), which callers treat as the plain default.
class DesktopSettings {
public:
    DesktopSettings() = default;
    virtual ~DesktopSettings();
    DesktopSettings(const DesktopSettings&) = delete;
    DesktopSettings& operator=(const DesktopSettings&) = delete;
    DesktopSettings(DesktopSettings&&) = delete;
    DesktopSettings& operator=(DesktopSettings&&) = delete;

    // Where the desktop picture is, as the desktop stores it (normally a file:// URI).
    virtual std::optional<std::string> pictureUri() = 0;
    // Whether the desktop animates; false means the user asked for less motion.
    virtual std::optional<bool> animationsEnabled() = 0;
};

}  // namespace lumivid
