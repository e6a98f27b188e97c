#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <xcb/xcb.h>
#include <QRect>

#include "platform/common/x11_connection.h"

namespace lumivid {

// Builds a picture of part of the screen without one process's windows, from the other
// windows' own contents (Composite keeps every top-level window in a pixmap of its own):
// the desktop first, then each window from the bottom of the stack to the top, leaving ours
// out. A window's picture covers its whole rectangle, but the server draws it on the screen only
// inside its bounding shape (X Shape): outside, the picture holds whatever lay there when it was
// made, so each window is copied through its shape and what lies beneath shows around it. The
// windows are redirected automatically, so the server still draws the screen itself.
class CompositeFrameBuilder {
public:
    // None when the server has no Composite or the picture cannot be made.
    static std::unique_ptr<CompositeFrameBuilder> create(X11Connection& x11, int64_t hiddenProcessId,
                                                         const QRect& rect);
    ~CompositeFrameBuilder();
    CompositeFrameBuilder(const CompositeFrameBuilder&) = delete;
    CompositeFrameBuilder& operator=(const CompositeFrameBuilder&) = delete;
    CompositeFrameBuilder(CompositeFrameBuilder&&) = delete;
    CompositeFrameBuilder& operator=(CompositeFrameBuilder&&) = delete;

    // Whether a hidden window shows over the rectangle now; only then is building needed.
    // Which top-level windows are hidden ones is looked up again at most every 0.25 s.
    bool hiddenWindowsShow(double hostTime);
    // Draws the rectangle without the hidden windows into a pixmap of its size and returns it;
    // grab it as any drawable.
    xcb_pixmap_t build();
    // Takes the events queued on the connection in place of X11Connection::discardEvents():
    // a window's new shape is noted, everything else dropped.
    void takeEvents();

private:
    // A window's bounding shape in its own coordinates (inside its border), as last read.
    struct Shape {
        bool shaped = false;  // else the window is its rectangle
        uint8_t ordering = 0;
        std::vector<xcb_rectangle_t> rectangles;
    };

    CompositeFrameBuilder() = default;
    void refreshHiddenWindows();
    xcb_window_t topLevelOf(xcb_window_t window);
    void readShapes(const std::vector<xcb_window_t>& windows);

    X11Connection* x11_ = nullptr;
    int64_t hiddenProcess_ = 0;
    QRect rect_;
    xcb_pixmap_t target_ = 0;
    xcb_gcontext_t clipped_ = 0;    // copies only what is not covered by child windows
    xcb_gcontext_t inferiors_ = 0;  // copies what shows on the screen
    std::set<xcb_window_t> hidden_;
    double hiddenCheckedAt_ = -1.0;
    // Read once a window is first drawn and again only when the server says it changed
    // (ShapeNotify); empty without the Shape extension.
    std::map<xcb_window_t, Shape> shapes_;
};

}  // namespace lumivid
