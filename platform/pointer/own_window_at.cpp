#include "platform/pointer/own_window_at.h"

#include <vector>

namespace lumivid {

namespace {

// Frames, clients and the native windows inside them nest only a few deep; the walks stop
// there whatever a broken tree says.
constexpr int kDeepestWindow = 8;
// A frame holds its client and the window manager's few decorations; a walk that finds more
// windows than this at one depth is not in a frame.
constexpr std::size_t kWidestFrame = 64;

// The client a window manager's frame holds: the first window in it, level by level, that
// carries WM_STATE (which the manager sets on every client it manages); the window itself when
// it carries it, none when there is none within reach.
xcb_window_t clientIn(X11Connection& x11, xcb_window_t top) {
    xcb_connection_t* c = x11.get();
    const xcb_atom_t wmState = x11.atom("WM_STATE");
    if (wmState == XCB_ATOM_NONE) return XCB_NONE;
    std::vector<xcb_window_t> level{top};
    for (int depth = 0; depth < kDeepestWindow && !level.empty() && level.size() <= kWidestFrame; ++depth) {
        std::vector<xcb_get_property_cookie_t> states;
        std::vector<xcb_query_tree_cookie_t> trees;
        for (const xcb_window_t window : level) {
            states.push_back(xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0));
            trees.push_back(xcb_query_tree(c, window));
        }
        xcb_window_t found = XCB_NONE;
        std::vector<xcb_window_t> next;
        for (std::size_t i = 0; i < level.size(); ++i) {
            XcbReply<xcb_get_property_reply_t> state(xcb_get_property_reply(c, states[i], nullptr));
            XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, trees[i], nullptr));
            if (found == XCB_NONE && state && state->type != XCB_ATOM_NONE) found = level[i];
            if (!tree) continue;
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            next.insert(next.end(), children, children + xcb_query_tree_children_length(tree.get()));
        }
        if (found != XCB_NONE) return found;
        level = std::move(next);
    }
    return XCB_NONE;
}

}  // namespace

bool ownWindowAt(X11Connection& x11, QPoint rootPosition, int64_t processId) {
    xcb_connection_t* c = x11.get();
    const xcb_window_t root = x11.root();
    const auto x = static_cast<int16_t>(rootPosition.x());
    const auto y = static_cast<int16_t>(rootPosition.y());
    // From the root down, each time the child that holds the point: the server answers with the
    // topmost mapped one whose shape (and input shape) holds it.
    std::vector<xcb_window_t> path;
    for (xcb_window_t at = root; path.size() < static_cast<std::size_t>(kDeepestWindow);) {
        XcbReply<xcb_translate_coordinates_reply_t> hit(
            xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, root, at, x, y), nullptr));
        if (!hit || hit->child == XCB_NONE) break;
        at = hit->child;
        path.push_back(at);
    }
    if (path.empty()) return false;
    // A press on a frame's title bar or buttons lies beside its client, not in it: the client
    // the top-level window holds is asked too.
    if (const xcb_window_t client = clientIn(x11, path.front()); client != XCB_NONE) path.push_back(client);
    const xcb_atom_t pidAtom = x11.atom("_NET_WM_PID");
    if (pidAtom == XCB_ATOM_NONE) return false;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(path.size());
    for (const xcb_window_t window : path) {
        cookies.push_back(xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    bool own = false;
    for (const xcb_get_property_cookie_t cookie : cookies) {
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
        if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) continue;
        const uint32_t pid = *static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        own = own || static_cast<int64_t>(pid) == processId;
    }
    return own;
}

}  // namespace lumivid
