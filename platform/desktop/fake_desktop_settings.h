#pragma once

#include <optional>
#include <string>

#include "platform/desktop/desktop_settings.h"

namespace lumivid {

// Desktop settings that say exactly what a test puts in them; both are silent until set.
class FakeDesktopSettings final : public DesktopSettings {
public:
    std::optional<std::string> pictureUri() override { return picture; }
    std::optional<bool> animationsEnabled() override { return animations; }

    std::optional<std::string> picture;
    std::optional<bool> animations;
};

}  // namespace lumivid
