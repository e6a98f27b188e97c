#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/desktop_settings.h"

namespace lumivid {

// The desktop settings GNOME (and desktops sharing its schemas) keep in GSettings:
// org.gnome.desktop.background for the picture, org.gnome.desktop.interface for motion.
// A schema or key that is not installed answers none instead of aborting, as GSettings itself
// would. Reads go to the backend each time, so a change shows on the next call.
class GioDesktopSettings final : public DesktopSettings {
public:
    GioDesktopSettings();
    ~GioDesktopSettings() override;

    std::optional<std::string> pictureUri() override;
    std::optional<bool> animationsEnabled() override;

private:
    struct Schema;
    std::unique_ptr<Schema> background_;
    std::unique_ptr<Schema> interface_;
};

}  // namespace lumivid
