#pragma once

#include <QRect>
#include <QSize>

class QPainter;
class QPalette;
class QStyleOptionTab;

namespace lumivid {

// How tab bars are drawn: tabs as a preferences window's toolbar has them, each its symbol above
// its title, the chosen one on a plate of the window's accent with its title in the accent, a
// faint plate under the pointer, and no frame around the tabs or the pages. The colours come
// from the palette, so a light window and a dark one each get their own.
struct TabLook {
    TabLook() = delete;

    static constexpr int sidePadding = 12;
    static constexpr int topPadding = 6;
    static constexpr int bottomPadding = 5;
    static constexpr int symbolTitleGap = 3;
    static constexpr int smallestWidth = 64;
    // The plates keep apart from their neighbours and from the bar's edge.
    static constexpr int plateInset = 2;
    // The chosen tab's plate: the accent at this opacity.
    static constexpr qreal chosenPlateOpacity = 0.16;

    static QSize tabSize(const QStyleOptionTab& tab);
    // Where the symbol and the title of a tab go.
    static QRect symbolRect(const QStyleOptionTab& tab);
    static QRect titleRect(const QStyleOptionTab& tab);

    static void paintPlate(QPainter& painter, const QStyleOptionTab& tab);
    static void paintLabel(QPainter& painter, const QStyleOptionTab& tab);
    // The line between the tabs and the page below them.
    static void paintPaneEdge(QPainter& painter, const QRect& pane, const QPalette& palette);
};

}  // namespace lumivid
