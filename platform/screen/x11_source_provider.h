#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/common/x11_connection.h"
#include "platform/screen/source_provider.h"
#include "platform/screen/window_filter.h"

namespace lumivid {

// A display that is a RandR monitor of its own making (`xrandr --setmonitor`), not one whole
// output: its id is its name's atom with this bit, which no X id has (they have 29 bits).
inline constexpr uint32_t kMonitorDisplayIdBit = 0x8000'0000u;

// The monitors RandR reports (RandR 1.5's list, which also has one for each lit output; before
// 1.5, the lit outputs), each with its place on the root window; a server without RandR counts
// as one display covering the whole screen.
std::vector<DisplayInfo> queryDisplays(X11Connection& x11);

// Every client window the window manager lists, front first; empty without a window manager.
std::vector<WindowCandidate> queryClientWindows(X11Connection& x11);

// Where a window's client area lies on the root window now; none when it is gone.
std::optional<QRect> windowFrame(X11Connection& x11, xcb_window_t window);

// Displays from RandR and windows from _NET_CLIENT_LIST_STACKING, on a connection of its own.
class X11SourceProvider final : public SourceProvider {
public:
    Result<ShareableContent> content() override;
    std::optional<QRect> windowFrame(std::uint32_t windowId) override;

private:
    // The connection, opened afresh when it broke (the server restarted). Called with the
    // lock held.
    Result<X11Connection*> connection();

    std::mutex mutex_;  // one call at a time on the connection and its atom cache
    std::unique_ptr<X11Connection> x11_;
};

}  // namespace lumivid
