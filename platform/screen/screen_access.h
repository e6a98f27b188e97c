#pragma once

namespace lumivid {

// Whether this program may record the screen. On X11 any client may, so the answer is
// whether a 1 × 1 grab of the screen works; a Wayland session without X11 access reads
// "not allowed".
class ScreenAccess {
public:
    ScreenAccess() = default;
    virtual ~ScreenAccess();
    ScreenAccess(const ScreenAccess&) = delete;
    ScreenAccess& operator=(const ScreenAccess&) = delete;
    ScreenAccess(ScreenAccess&&) = delete;
    ScreenAccess& operator=(ScreenAccess&&) = delete;

    // Asks without prompting. Cheap enough to call on every activation.
    virtual bool preflight() = 0;
    // Asks again; there is nothing to prompt for on X11, so this probes once more.
    virtual bool request() = 0;
    // Whether a recording learns where the pointer is, and so where each click lands: a Wayland
    // desktop's portal may draw the pointer into its pictures and tell nothing of it. As the
    // last preflight() or request() found.
    virtual bool tellsPointer() const { return true; }
};

}  // namespace lumivid
