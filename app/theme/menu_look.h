#pragma once

#include <QRectF>
#include <QSize>

#include "app/theme/ink.h"

class QPainter;
class QStyleOptionMenuItem;
class QPalette;

namespace lumivid {

// How menus are drawn: a rounded panel (dark, as the interface), items in the interface's type with a plate under
// the one the pointer is on, the shortcut column in quiet text, hairline separators, and an
// item that destroys something in the danger colour.
struct MenuLook {
    MenuLook() = delete;

    static constexpr int checkColumn = 18;
    static constexpr int submenuArrow = 14;
    static constexpr int iconGap = 6;

    static qreal cornerRadius();

    // Menus and tooltips are dark; a drop-down list's open list has its window's `appearance`.
    static void paintPanel(QPainter& painter, const QRectF& rect, Appearance appearance = Appearance::dark);
    static void paintItem(QPainter& painter, const QStyleOptionMenuItem& item, bool destructive,
                          Appearance appearance = Appearance::dark);
    // The size an item needs around its title, `contents` as Qt measures it.
    static QSize itemSize(const QStyleOptionMenuItem& item, QSize contents);

    // The menu bar's titles, on the window's own background.
    static void paintBarItem(QPainter& painter, const QStyleOptionMenuItem& item);
    static void paintBarBackground(QPainter& painter, const QRectF& rect, const QPalette& palette);
};

}  // namespace lumivid
