#include "app/theme/popup_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace lumivid {

namespace {

// Held inside [low, high]; at `low` when even that range is too short.
int heldInside(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

QPoint PopupPlacement::topLeftFor(QSize popup, QRect anchor, QRect screen, int gap) {
    const int x = heldInside(anchor.left(), screen.left(), screen.right() + 1 - popup.width());
    const int below = anchor.bottom() + 1 + gap;
    const int above = anchor.top() - gap - popup.height();
    const int lowest = screen.bottom() + 1 - popup.height();
    if (below <= lowest) return {x, below};
    if (above >= screen.top()) return {x, above};
    // Fits on neither side: where there is more room, covering as little of the control as
    // the screen allows.
    const int roomBelow = screen.bottom() - anchor.bottom();
    const int roomAbove = anchor.top() - screen.top();
    return {x, roomBelow >= roomAbove ? heldInside(below, screen.top(), lowest) : screen.top()};
}

QPoint PopupPlacement::topLeftFor(QSize popup, const QWidget* anchor, int gap) {
    const QRect global(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    return topLeftFor(popup, global, screenAround(global.center(), anchor), gap);
}

QRect PopupPlacement::screenAround(QPoint point, const QWidget* widget) {
    if (const QScreen* screen = QGuiApplication::screenAt(point)) return screen->availableGeometry();
    if (widget != nullptr && widget->screen() != nullptr) return widget->screen()->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? primary->availableGeometry() : QRect(point - QPoint(4096, 4096), QSize(8192, 8192));
}

}  // namespace lumivid
