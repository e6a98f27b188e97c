/*
 * Reads the window manager's frame extents for a Qt window over a second X11 connection. Qt's own
 * connection is flushed so the window exists on the server. The code then subscribes to property
 * changes and reads _NET_FRAME_EXTENTS once. If the property is absent and the manager lists
 * _NET_REQUEST_FRAME_EXTENTS as supported, it sends that request to the root window. It then
 * drains and polls events until a PropertyNotify for the property arrives or the limit runs out.
 */
#include "platform/desktop/window_frame.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/common/x11_connection.h"

namespace lumivid {

namespace {

// Null when there is no QGuiApplication or it does not run on X11, which makes windowFrameExtents
// give none straight away.
xcb_connection_t* guiConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// Left, right, top, bottom, as the property lists them.
std::optional<QMargins> readExtents(X11Connection& x11, xcb_window_t window) {
    const std::vector<uint32_t> values = x11.cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    // A missing property and one of the wrong length both give none.
    if (values.size() != 4) return std::nullopt;
    // QMargins takes left, top, right, bottom, so the property's right and top swap places: {4, 4,
    // 30, 4} gives left 4, top 30, right 4, bottom 4.
    return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
}

bool managerAnswersRequests(X11Connection& x11) {
    const xcb_atom_t request = x11.atom("_NET_REQUEST_FRAME_EXTENTS");
    // The request is sent only to a manager whose _NET_SUPPORTED list on the root names it.
    const std::vector<uint32_t> supported = x11.cardinals(x11.root(), "_NET_SUPPORTED", XCB_ATOM_ATOM);
    return std::find(supported.begin(), supported.end(), request) != supported.end();
}

}  // namespace

std::optional<QMargins> windowFrameExtents(QWindow* window, std::chrono::milliseconds limit) {
    if (window == nullptr || guiConnection() == nullptr) return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    // What Qt asked of the server so far (the window's creation) is there before anyone else
    // looks at the window.
    xcb_flush(guiConnection());
    auto opened = X11Connection::open();
    if (!opened) return std::nullopt;
    X11Connection& x11 = **opened;
    xcb_connection_t* c = x11.get();
    // Notices first, then the property, so an answer between the two is not missed.
    const uint32_t changes = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &changes);
    // A window that already has its frame (for instance one already mapped) is answered without a
    // request.
    if (const auto known = readExtents(x11, id)) return known;
    if (!managerAnswersRequests(x11)) return std::nullopt;

    const xcb_atom_t extents = x11.atom("_NET_FRAME_EXTENTS");
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = id;
    ask.type = x11.atom("_NET_REQUEST_FRAME_EXTENTS");
    // EWMH requests reach the manager as client messages sent to the root with the substructure
    // masks.
    xcb_send_event(c, 0, x11.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(c);

    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        bool answered = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // The top bit of response_type marks events sent with SendEvent; masking it off lets
            // those count too.
            if ((event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* notice = reinterpret_cast<xcb_property_notify_event_t*>(event);
                // Every queued event is drained and freed; a matching notice sets answered and it
                // stays set for the rest of the pass.
                answered = answered || (notice->window == id && notice->atom == extents);
            }
            std::free(event);
        }
        if (answered) return readExtents(x11, id);
        if (xcb_connection_has_error(c) != 0) return std::nullopt;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        // A timeout or a failed poll still reads the property once more before giving up.
        if (::poll(&descriptor, 1, int(left.count())) <= 0) return readExtents(x11, id);
    }
}

}  // namespace lumivid
