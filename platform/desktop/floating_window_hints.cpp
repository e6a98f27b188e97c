#include "platform/desktop/floating_window_hints.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWindow>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/common/x11_connection.h"

namespace lumivid {

namespace {

constexpr uint32_t kAllDesktops = 0xFFFFFFFF;
constexpr uint32_t kStateAdd = 1;

xcb_connection_t* qtConnection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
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
        sendToRoot(connection, id, state, {kStateAdd, sticky, 0, 1, 0});
    } else {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
        // Qt keeps states it did not set when it writes its own before mapping.
        xcb_change_property(connection, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &sticky);
    }
    xcb_flush(connection);
}

namespace {

// The window and the ancestors between it and the root (a window manager's frames): all of them
// must be unmapped before nothing of the window shows.
std::vector<xcb_window_t> windowAndFrames(X11Connection& x11, xcb_window_t window) {
    std::vector<xcb_window_t> chain{window};
    for (xcb_window_t at = window;;) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x11.get(), xcb_query_tree(x11.get(), at), nullptr));
        if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == x11.root()) break;
        at = tree->parent;
        chain.push_back(at);
    }
    return chain;
}

bool viewable(X11Connection& x11, xcb_window_t window) {
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x11.get(), xcb_get_window_attributes(x11.get(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

}  // namespace

void waitUntilOffScreen(QWindow* window, std::chrono::milliseconds limit) {
    xcb_connection_t* qt = qtConnection();
    if (qt == nullptr || window == nullptr || window->handle() == nullptr) return;
    // Qt's unmap request leaves its buffer before anything waits for its effect.
    xcb_flush(qt);
    auto opened = X11Connection::open();
    if (!opened) return;
    X11Connection& x11 = **opened;
    xcb_connection_t* c = x11.get();
    const std::vector<xcb_window_t> chain = windowAndFrames(x11, xcb_window_t(window->winId()));
    // Notices first, then the state, so an unmap between the two is not missed.
    const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    for (const xcb_window_t w : chain) xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
    std::vector<xcb_window_t> shown;
    for (const xcb_window_t w : chain) {
        if (viewable(x11, w)) shown.push_back(w);
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!shown.empty()) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t type = event->response_type & 0x7F;
            xcb_window_t gone = XCB_WINDOW_NONE;
            if (type == XCB_UNMAP_NOTIFY) gone = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
            if (type == XCB_DESTROY_NOTIFY) gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
            std::free(event);
            std::erase(shown, gone);
        }
        if (shown.empty() || xcb_connection_has_error(c) != 0) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        if (::poll(&descriptor, 1, int(left.count())) <= 0) break;
    }
}

void finishWindowSystemRequests() {
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) return;
    // Any request with a reply will do: the server answers it only after the ones before.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

bool compositorRunning() {
    xcb_connection_t* connection = qtConnection();
    if (connection == nullptr) return false;
    // The desktops this runs on have one X screen; its compositor owns the selection of screen 0.
    const xcb_atom_t selection = internAtom(connection, "_NET_WM_CM_S0");
    XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

}  // namespace lumivid
