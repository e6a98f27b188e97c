/*
 * Builds, on each call to build(), a picture of a fixed screen rectangle that leaves out the
 * top-level windows of one process, by painting the desktop and then copying every other viewable
 * window's own Composite pixmap into a pixmap the builder owns. create() redirects the root's
 * subwindows and makes the target pixmap and two graphics contexts, which the destructor frees
 * before undoing the redirect. hiddenWindowsShow() refreshes the set of hidden top-level windows
 * at most every 0.25 s; build() skips the windows in that set as last refreshed, so it leaves none
 * out until hiddenWindowsShow() has run. Window shapes are cached in shapes_: takeEvents() drops
 * an entry when its bounding shape changes, and build() reads the missing ones through
 * readShapes().
 */
#include "platform/screen/composite_frame_builder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include <xcb/composite.h>
#include <xcb/shape.h>

namespace lumivid {

namespace {

// How long the list of hidden top-level windows is trusted: a window of ours that opens shows
// for at most this long.
constexpr double kHiddenWindowsRefreshSeconds = 0.25;

// One viewable root child that overlaps the rectangle, gathered by build() in stacking order. Its
// rect counts the border on both sides: a 100x50 window with a 2-pixel border gets a 104x54 rect
// at its geometry position.
struct TopLevel {
    xcb_window_t id = 0;
    QRect rect;  // with its border, root coordinates
    int border = 0;
    uint8_t depth = 0;
};

}  // namespace

// Returns null when Composite is missing, the rectangle is empty, or redirecting is refused. The
// pixmap and both graphics contexts take the root depth and the rectangle's size. Their creation
// requests are not checked.
std::unique_ptr<CompositeFrameBuilder> CompositeFrameBuilder::create(X11Connection& x11, int64_t hiddenProcessId,
                                                                     const QRect& rect) {
    if (!x11.hasComposite() || rect.isEmpty()) return nullptr;
    xcb_connection_t* c = x11.get();
    std::unique_ptr<CompositeFrameBuilder> builder(new CompositeFrameBuilder);
    builder->x11_ = &x11;
    builder->hiddenProcess_ = hiddenProcessId;
    builder->rect_ = rect;
    // xcb_request_check waits for the server's answer, so a refused redirect is known here and
    // create() returns null.
    XcbReply<xcb_generic_error_t> error(xcb_request_check(
        c, xcb_composite_redirect_subwindows_checked(c, x11.root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC)));
    if (error) return nullptr;
    builder->target_ = xcb_generate_id(c);
    xcb_create_pixmap(c, x11.screen()->root_depth, builder->target_, x11.root(), static_cast<uint16_t>(rect.width()),
                      static_cast<uint16_t>(rect.height()));
    builder->clipped_ = xcb_generate_id(c);
    // Values follow the mask's bit order: subwindow mode, then graphics exposures. Exposures are
    // off, so copies put no GraphicsExpose or NoExpose events in the queue.
    const uint32_t clipByChildren[] = {XCB_SUBWINDOW_MODE_CLIP_BY_CHILDREN, 0};
    xcb_create_gc(c, builder->clipped_, builder->target_, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES,
                  clipByChildren);
    builder->inferiors_ = xcb_generate_id(c);
    // Include-inferiors copies from the root take what the screen shows at that place, windows
    // included. build() uses this context for windows of another depth.
    const uint32_t includeInferiors[] = {XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS, 0};
    xcb_create_gc(c, builder->inferiors_, builder->target_, XCB_GC_SUBWINDOW_MODE | XCB_GC_GRAPHICS_EXPOSURES,
                  includeInferiors);
    return builder;
}

// Frees the contexts and the pixmap, then undoes the redirect. The flush sends these queued
// requests now rather than leaving them in the connection.
CompositeFrameBuilder::~CompositeFrameBuilder() {
    xcb_connection_t* c = x11_->get();
    xcb_free_gc(c, clipped_);
    xcb_free_gc(c, inferiors_);
    xcb_free_pixmap(c, target_);
    xcb_composite_unredirect_subwindows(c, x11_->root(), XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    xcb_flush(c);
}

// Walks up the parent links, one query_tree round trip per level, until the parent is the root or
// none. It returns the root's child that holds the window, so for a client inside a window
// manager's frame it returns the frame. It returns XCB_NONE when any query fails, for instance
// because the window vanished.
xcb_window_t CompositeFrameBuilder::topLevelOf(xcb_window_t window) {
    xcb_connection_t* c = x11_->get();
    for (;;) {
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
        if (!tree) return XCB_NONE;
        if (tree->parent == tree->root || tree->parent == XCB_NONE) return window;
        window = tree->parent;
    }
}

void CompositeFrameBuilder::refreshHiddenWindows() {
    hidden_.clear();
    xcb_connection_t* c = x11_->get();
    // Managed windows carry the process id on the client, inside the window manager's frame;
    // unmanaged ones (menus, tool tips) are top-level themselves.
    std::vector<uint32_t> windows = x11_->cardinals(x11_->root(), "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
    // The root's children are added too, so unmanaged windows are checked directly. A window found
    // both ways is stored once, since hidden_ is a set.
    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, x11_->root()), nullptr));
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree.get()));
    }
    for (const uint32_t window : windows) {
        const std::vector<uint32_t> pid = x11_->cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
        // Only the first value of _NET_WM_PID is compared. A window without the property is never
        // hidden.
        if (pid.empty() || pid[0] != hiddenProcess_) continue;
        const xcb_window_t top = topLevelOf(window);
        if (top != XCB_NONE) hidden_.insert(top);
    }
}

bool CompositeFrameBuilder::hiddenWindowsShow(double hostTime) {
    // hiddenCheckedAt_ starts at -1, so the first call always refreshes. A check at 10.0 is reused
    // until hostTime reaches 10.25. A time that goes backwards keeps the old set until it passes
    // the old time plus 0.25.
    if (hiddenCheckedAt_ < 0.0 || hostTime - hiddenCheckedAt_ >= kHiddenWindowsRefreshSeconds) {
        refreshHiddenWindows();
        hiddenCheckedAt_ = hostTime;
    }
    xcb_connection_t* c = x11_->get();
    // Every request is sent before any reply is awaited, so the whole set costs one round trip
    // rather than one per window.
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    for (const xcb_window_t window : hidden_)
        cookies.emplace_back(xcb_get_window_attributes(c, window), xcb_get_geometry(c, window));
    bool shows = false;
    for (const auto& [attributesCookie, geometryCookie] : cookies) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributesCookie, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
        // A window that is unviewable, or whose query failed, counts as not showing.
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        const int border = geometry->border_width;
        const QRect rect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        // Any overlap with rect_ counts, even where another window covers it.
        shows = shows || rect.intersects(rect_);
    }
    return shows;
}

// Redraws the whole target on each call, background first. If the tree query fails, it returns the
// target with only the desktop drawn.
xcb_pixmap_t CompositeFrameBuilder::build() {
    xcb_connection_t* c = x11_->get();
    const xcb_window_t root = x11_->root();
    const auto width = static_cast<uint16_t>(rect_.width());
    const auto height = static_cast<uint16_t>(rect_.height());

    // The desktop: its picture where a desktop tool set one, else black, then whatever the
    // root window itself shows between the windows.
    const std::vector<uint32_t> wallpaper = x11_->cardinals(root, "_XROOTPMAP_ID", XCB_ATOM_PIXMAP);
    const xcb_rectangle_t whole{0, 0, width, height};
    const uint32_t black[] = {x11_->screen()->black_pixel};
    xcb_change_gc(c, clipped_, XCB_GC_FOREGROUND, black);
    xcb_poly_fill_rectangle(c, target_, clipped_, 1, &whole);
    // The first _XROOTPMAP_ID value is used as a pixmap in root coordinates, so the source offset
    // is the rectangle's position on the root.
    if (!wallpaper.empty() && wallpaper[0] != XCB_NONE)
        xcb_copy_area(c, wallpaper[0], target_, clipped_, static_cast<int16_t>(rect_.x()),
                      static_cast<int16_t>(rect_.y()), 0, 0, width, height);
    // With clip-by-children, only root pixels not covered by its children are copied over the
    // black or the picture.
    xcb_copy_area(c, root, target_, clipped_, static_cast<int16_t>(rect_.x()), static_cast<int16_t>(rect_.y()), 0, 0,
                  width, height);

    XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!tree) return target_;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> cookies;
    cookies.reserve(static_cast<size_t>(count));
    // query_tree lists children bottom to top, so shown keeps the stacking order that the drawing
    // loop below relies on.
    for (int i = 0; i < count; ++i)
        cookies.emplace_back(xcb_get_window_attributes(c, children[i]), xcb_get_geometry(c, children[i]));
    std::vector<TopLevel> shown;
    for (int i = 0; i < count; ++i) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, cookies[static_cast<size_t>(i)].first, nullptr));
        XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, cookies[static_cast<size_t>(i)].second, nullptr));
        // InputOnly windows have no contents to copy. Hidden windows are matched by their
        // top-level ids, as stored by refreshHiddenWindows().
        if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
            attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT || hidden_.count(children[i]) != 0)
            continue;
        const int border = geometry->border_width;
        const QRect rect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
        if (rect.intersects(rect_)) shown.push_back({children[i], rect, border, geometry->depth});
    }

    // This runs only when the Shape extension's first event code is known. Otherwise no shape is
    // read and every window is drawn unclipped.
    if (x11_->shapeFirstEvent()) {
        // Shapes of windows that are gone are forgotten; those of windows drawn for the first
        // time are read, all in one round trip.
        std::vector<xcb_window_t> present(children, children + count);
        // The list is sorted so each cached entry is checked by binary search.
        std::sort(present.begin(), present.end());
        std::erase_if(shapes_, [&](const auto& entry) {
            return !std::binary_search(present.begin(), present.end(), entry.first);
        });
        std::vector<xcb_window_t> unread;
        for (const TopLevel& window : shown)
            if (shapes_.count(window.id) == 0) unread.push_back(window.id);
        // readShapes() sends nothing when every shown window is already cached.
        readShapes(unread);
    }

    // Bottom of the stack first, so windows above cover those below as on the screen.
    for (const TopLevel& window : shown) {
        // part is the window's overlap with the rectangle. A window rect of (100,100,400,300) and
        // a rect_ of (0,0,300,200) give part (100,100,200,100). It is drawn at target (100,100)
        // from window offset (0,0).
        const QRect part = window.rect & rect_;
        const auto toX = static_cast<int16_t>(part.x() - rect_.x());
        const auto toY = static_cast<int16_t>(part.y() - rect_.y());
        const auto partWidth = static_cast<uint16_t>(part.width());
        const auto partHeight = static_cast<uint16_t>(part.height());
        // A same-depth window's own pixmap is copied. Any other window is taken from the root with
        // include-inferiors, so whatever the screen shows over that place comes along with it.
        const bool sameDepth = window.depth == x11_->screen()->root_depth;
        const xcb_gcontext_t gc = sameDepth ? clipped_ : inferiors_;
        const auto found = shapes_.find(window.id);
        const Shape* shape = found != shapes_.end() && found->second.shaped ? &found->second : nullptr;
        // The clip origin is the window's inside corner in target coordinates (outer corner plus
        // border, minus the rect_ origin), because shape rectangles are relative to the inside.
        // The clip replaces any earlier clip on this context.
        if (shape != nullptr)
            xcb_set_clip_rectangles(c, shape->ordering, gc,
                                    static_cast<int16_t>(window.rect.x() + window.border - rect_.x()),
                                    static_cast<int16_t>(window.rect.y() + window.border - rect_.y()),
                                    static_cast<uint32_t>(shape->rectangles.size()), shape->rectangles.data());
        if (sameDepth) {
            const xcb_pixmap_t contents = xcb_generate_id(c);
            // The window's current Composite pixmap gets a fresh id, freed right after the copy.
            // The pixmap includes the border, so source offsets are measured from the outer
            // corner.
            xcb_composite_name_window_pixmap(c, window.id, contents);
            xcb_copy_area(c, contents, target_, gc, static_cast<int16_t>(part.x() - window.rect.x()),
                          static_cast<int16_t>(part.y() - window.rect.y()), toX, toY, partWidth, partHeight);
            xcb_free_pixmap(c, contents);
        } else {
            // A window of another depth (with an alpha channel) cannot be copied into our
            // picture directly; take it as the screen shows it.
            xcb_copy_area(c, root, target_, gc, static_cast<int16_t>(part.x()), static_cast<int16_t>(part.y()), toX,
                          toY, partWidth, partHeight);
        }
        // The clip mask is cleared so the next window, and the next build, start unclipped.
        if (shape != nullptr) {
            const uint32_t noClip[] = {XCB_NONE};
            xcb_change_gc(c, gc, XCB_GC_CLIP_MASK, noClip);
        }
    }
    return target_;
}

// For each window, it selects shape events and sends both queries before waiting on any reply,
// then stores each window's bounding shape. A window whose query fails is left out of shapes_.
void CompositeFrameBuilder::readShapes(const std::vector<xcb_window_t>& windows) {
    xcb_connection_t* c = x11_->get();
    std::vector<std::pair<xcb_shape_query_extents_cookie_t, xcb_shape_get_rectangles_cookie_t>> cookies;
    cookies.reserve(windows.size());
    for (const xcb_window_t window : windows) {
        // Told of changes before the shape is read, so none can fall between the two.
        xcb_shape_select_input(c, window, 1);
        cookies.emplace_back(xcb_shape_query_extents(c, window),
                             xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_BOUNDING));
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        XcbReply<xcb_shape_query_extents_reply_t> extents(
            xcb_shape_query_extents_reply(c, cookies[i].first, nullptr));
        XcbReply<xcb_shape_get_rectangles_reply_t> rectangles(
            xcb_shape_get_rectangles_reply(c, cookies[i].second, nullptr));
        // A window that vanished meanwhile stays unread; it is asked about again if it shows.
        if (!extents || !rectangles) continue;
        Shape shape;
        // An unshaped window is stored with no rectangles; build() then draws it without a clip.
        shape.shaped = extents->bounding_shaped != 0;
        if (shape.shaped) {
            shape.ordering = rectangles->ordering;
            const xcb_rectangle_t* first = xcb_shape_get_rectangles_rectangles(rectangles.get());
            shape.rectangles.assign(first, first + xcb_shape_get_rectangles_rectangles_length(rectangles.get()));
        }
        // Replaces any older entry for the window.
        shapes_[windows[i]] = std::move(shape);
    }
}

// Drains, without blocking, every event already queued. Only a bounding-shape ShapeNotify removes
// a cache entry, which makes build() read that shape again. Each event is released with free, as
// xcb requires.
void CompositeFrameBuilder::takeEvents() {
    const std::optional<uint8_t> shapeFirstEvent = x11_->shapeFirstEvent();
    while (xcb_generic_event_t* event = xcb_poll_for_event(x11_->get())) {
        // The top bit marks an event another client sent; the shape is read again either way.
        if (shapeFirstEvent && (event->response_type & 0x7f) == *shapeFirstEvent + XCB_SHAPE_NOTIFY) {
            const auto* notify = reinterpret_cast<const xcb_shape_notify_event_t*>(event);
            // Clip and input shape changes leave the entry alone, since only the bounding shape is
            // used for drawing.
            if (notify->shape_kind == XCB_SHAPE_SK_BOUNDING) shapes_.erase(notify->affected_window);
        }
        std::free(event);
    }
}

}  // namespace lumivid
