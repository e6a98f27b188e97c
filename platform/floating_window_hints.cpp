/*
 * Sets window-manager hints on a Qt window through Qt's own xcb connection, and checks for a
 * compositing manager. Both public functions return early when Qt has no X11 connection.
 * keepOnEveryWorkspace interns the atoms. For a visible window it then sends client messages to
 * the root window; for one not yet mapped it writes the properties itself. It flushes in both
 * cases.
 */
#include "platform/floating_window_hints.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>

#include <cstring>

#include "platform/x11_connection.h"

namespace lumivid {

namespace {

// The _NET_WM_DESKTOP value that the header gives for every workspace.
constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kStateAdd = 1;

xcb_connection_t* qtConnection() {
    // Null before a QGuiApplication exists and on platforms other than X11, which callers treat as
    // nothing to do.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    // A blocking round trip. only_if_exists is 0, so the server makes the atom if it is missing,
    // and a failed reply gives XCB_ATOM_NONE.
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : xcb_window_t(XCB_WINDOW_NONE);
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t type, const uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::memcpy(event.data.data32, data, sizeof(data));
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

void keepOnEveryWorkspace(QWindow* window) {
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr || window == nullptr) return;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t desktop = internAtom(connection, "_NET_WM_DESKTOP");
    const xcb_atom_t state = internAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t sticky = internAtom(connection, "_NET_WM_STATE_STICKY");
    if (window->isVisible()) {
        // A mapped window changes only by asking the window manager.
        sendToRoot(connection, id, desktop, {kAllDesktops, 1, 0, 0, 0});
        // The words are action, first state, second state (none) and source 1, a normal
        // application; the desktop message above also ends with source 1.
        sendToRoot(connection, id, state, {kStateAdd, sticky, 0, 1, 0});
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        // Qt keeps states it did not set when it writes its own before mapping.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    // xcb buffers requests and nothing here waits for a reply, so without the flush they could sit
    // unsent.
    xcb_flush(connection);
}

bool compositorRunning() {
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) return false;
    // The desktops this runs on have one X screen; its compositor owns the selection of screen 0.
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    // A failed reply also counts as no compositor.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace lumivid
