#pragma once

#include <QRectF>

class QPainter;

namespace lumivid {

// A drawn miniature of a light application window (title bar, sidebar, heading, four rows and
// an accent button) standing for the recorded screen in the welcome illustrations. It is drawn
// at its natural measures, never scaled: at small sizes the lower rows and the button fall
// outside `frame` and are cut off.
struct MiniApp {
    MiniApp() = delete;

    static void paint(QPainter& painter, const QRectF& frame);

    static constexpr qreal titleBarHeight = 14.0;
    static constexpr qreal sidebarWidth = 46.0;
};

}  // namespace lumivid
