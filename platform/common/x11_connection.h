#pragma once

#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <xcb/xcb.h>

#include "core/common/error.h"

namespace lumivid {

// Replies and errors of xcb are malloc'd and freed by the caller.
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to the X server with the default screen, the extensions the capture code
// asks about, and an atom cache. Each service owns its own, so capture threads never share a
// connection with the GUI.
class X11Connection {
public:
    // `display` none means $DISPLAY.
    static Result<std::unique_ptr<X11Connection>> open(const char* display = nullptr);
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;
    X11Connection(X11Connection&&) = delete;
    X11Connection& operator=(X11Connection&&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }

    bool hasShm() const { return hasShm_; }
    bool hasComposite() const { return hasComposite_; }
    bool hasRandr() const { return hasRandr_; }
    // RandR 1.5's monitors (GetMonitors): the screens as the window manager and toolkits see
    // them, which `xrandr --setmonitor` may cut out of one output.
    bool hasRandrMonitors() const { return hasRandrMonitors_; }
    // The XInput extension's major opcode, none without XInput 2.
    std::optional<uint8_t> xinputOpcode() const { return xinputOpcode_; }
    // The number of the Shape extension's first event (ShapeNotify), none without Shape.
    std::optional<uint8_t> shapeFirstEvent() const { return shapeFirstEvent_; }

    xcb_atom_t atom(const char* name);
    // A property's raw bytes (any type); empty when the window lacks it or is gone.
    std::vector<uint8_t> property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type, uint32_t maxBytes = 65536);
    std::vector<uint32_t> cardinals(xcb_window_t window, const char* property, xcb_atom_t type);
    std::string text(xcb_window_t window, const char* property, xcb_atom_t type);

    // Drops queued events and errors that nobody asked for (errors of unchecked requests on a
    // window that vanished meanwhile), so they do not pile up.
    void discardEvents();

private:
    X11Connection() = default;

    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    bool hasShm_ = false;
    bool hasComposite_ = false;
    bool hasRandr_ = false;
    bool hasRandrMonitors_ = false;
    std::optional<uint8_t> xinputOpcode_;
    std::optional<uint8_t> shapeFirstEvent_;
    std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace lumivid
