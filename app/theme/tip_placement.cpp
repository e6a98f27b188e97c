/*
 * Places Qt's own tooltips above the pointer and the small control under it instead of over them.
 * The event filter takes each tooltip event of a widget with toolTip() text and lets QToolTip show
 * the tip. It then finds the shown tip label among the top-level windows and moves it to the point
 * topLeftFor() works out within the screen around the pointer.
 */
#include "app/theme/tip_placement.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

#include "app/theme/popup_placement.h"

namespace lumivid {

namespace {

// The tallest widget kept clear as a whole: a row of controls, not a list or a picture.
constexpr int kControlHeight = 48;

}  // namespace

QLabel* TipPlacement::shownTip() {
    // Qt's tooltip is a label of its own class with this name, made and reused by QToolTip.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("qtooltip_label") && window->isVisible())
            return qobject_cast<QLabel*>(window);
    return nullptr;
}

QPoint TipPlacement::topLeftFor(QSize tip, QPoint pointer, QRect keepClear, QRect screen) {
    // The pointer alone is a column one pixel wide reaching pointerReach below the hot spot, so a
    // tip pushed below clears the arrow.
    QRect clear(pointer.x(), pointer.y(), 1, pointerReach);
    if (!keepClear.isEmpty()) clear = clear.united(keepClear);
    // Centred on the pointer and clamped to the screen; a tip wider than the screen starts at its
    // left edge. Example: screen 0–1919, tip 200 wide, pointer at 1900 gives 1800, clamped to
    // 1720.
    const int x = std::clamp(pointer.x() - tip.width() / 2, screen.left(),
                             std::max(screen.left(), screen.right() + 1 - tip.width()));
    const int above = clear.top() - gap - tip.height();
    if (above >= screen.top()) return {x, above};
    const int below = clear.bottom() + 1 + gap;
    // Below, the tip is still kept inside the screen, but its top never goes above the screen's
    // top.
    return {x, std::min(below, std::max(screen.top(), screen.bottom() + 1 - tip.height()))};
}

QRect TipPlacement::clearAreaOf(const QWidget* widget) {
    // A taller widget returns an empty rect, so only the pointer is kept clear.
    if (widget == nullptr || widget->height() > kControlHeight) return {};
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

void TipPlacement::show(const QString& text, QPoint pointer, QWidget* widget, QRect keepClear) {
    QToolTip::showText(pointer, text, widget);
    if (text.isEmpty()) return;
    if (QLabel* tip = shownTip())
        tip->move(topLeftFor(tip->size(), pointer, keepClear, PopupPlacement::screenAround(pointer, widget)));
}

bool TipPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->toolTip().isEmpty()) return false;
    const auto* help = static_cast<QHelpEvent*>(event);
    show(widget->toolTip(), help->globalPos(), widget, clearAreaOf(widget));
    // Consuming the event keeps Qt from showing the tip again at its own place.
    return true;
}

}  // namespace lumivid
