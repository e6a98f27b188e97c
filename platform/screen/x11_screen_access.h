#pragma once

#include "platform/screen/screen_access.h"

namespace lumivid {

// Screen access on Linux: allowed when a 1 × 1 grab of the X11 screen works. A Wayland
// session gives no X11 access when it has no Xwayland (no DISPLAY); then it is not allowed.
class X11ScreenAccess final : public ScreenAccess {
public:
    bool preflight() override;
    bool request() override;
};

}  // namespace lumivid
