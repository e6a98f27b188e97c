/*
 * Lays a tab out as an optional symbol stacked over a one-line title, centred as one block.
 * tabSize adds padding round that block, and symbolRect and titleRect place it again inside
 * whatever rect the tab got, through blockTop. paintPlate draws the state's translucent rounded
 * backdrop and the keyboard ring. paintLabel draws the symbol and title, and a plate painted after
 * the label would tint them.
 */
#include "app/theme/tab_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionTab>

#include <algorithm>

#include "app/theme/colour_mix.h"
#include "app/theme/radius.h"

namespace lumivid {

namespace {

QSize titleSize(const QStyleOptionTab& tab) { return tab.fontMetrics.size(Qt::TextShowMnemonic, tab.text); }

// A tab without an icon has no symbol size, so no room is kept for it or its gap.
QSize symbolSize(const QStyleOptionTab& tab) { return tab.icon.isNull() ? QSize() : tab.iconSize; }

// The symbol and the title stacked, centred in the tab as one block.
int blockTop(const QStyleOptionTab& tab) {
    const QSize symbol = symbolSize(tab);
    const int height = (symbol.isEmpty() ? 0 : symbol.height() + TabLook::symbolTitleGap) + titleSize(tab).height();
    // If a 60 px tall tab had a 16 px symbol, a 4 px gap and a 16 px title, the block would be 36
    // px and start 12 px below the tab's top.
    return tab.rect.top() + (tab.rect.height() - height) / 2;
}

}  // namespace

QSize TabLook::tabSize(const QStyleOptionTab& tab) {
    const QSize title = titleSize(tab);
    const QSize symbol = symbolSize(tab);
    const int width = std::max(smallestWidth, std::max(title.width(), symbol.width()) + 2 * sidePadding);
    const int height =
        topPadding + (symbol.isEmpty() ? 0 : symbol.height() + symbolTitleGap) + title.height() + bottomPadding;
    return {width, height};
}

QRect TabLook::symbolRect(const QStyleOptionTab& tab) {
    const QSize symbol = symbolSize(tab);
    if (symbol.isEmpty()) return {};
    return {tab.rect.left() + (tab.rect.width() - symbol.width()) / 2, blockTop(tab), symbol.width(), symbol.height()};
}

QRect TabLook::titleRect(const QStyleOptionTab& tab) {
    const QSize symbol = symbolSize(tab);
    const int top = blockTop(tab) + (symbol.isEmpty() ? 0 : symbol.height() + symbolTitleGap);
    // The title's box is inset by only half the side padding on each side, so it is wider than the
    // content tabSize allowed for, and the text is centred in it.
    return {tab.rect.left() + sidePadding / 2, top, tab.rect.width() - sidePadding, titleSize(tab).height()};
}

void TabLook::paintPlate(QPainter& painter, const QStyleOptionTab& tab) {
    const bool enabled = tab.state & QStyle::State_Enabled;
    const bool chosen = tab.state & QStyle::State_Selected;
    const QColor text = tab.palette.color(QPalette::WindowText);
    QColor fill;
    // Selection wins over press and hover, even on a disabled tab; press wins over hover.
    if (chosen) {
        fill = scaledAlpha(tab.palette.color(QPalette::Highlight), chosenPlateOpacity);
    } else if (enabled && (tab.state & QStyle::State_Sunken)) {
        fill = scaledAlpha(text, 0.1);
    } else if (enabled && (tab.state & QStyle::State_MouseOver)) {
        fill = scaledAlpha(text, 0.06);
    }
    const QRectF plate = QRectF(tab.rect).adjusted(plateInset, plateInset, -plateInset, -plateInset);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(plate, Radius::control, Radius::control);
    // A tab in none of these states leaves fill invalid and gets no plate.
    if (fill.isValid()) painter.fillPath(shape, fill);
    // The tab the keyboard is on: a ring in the accent, as a field with the keyboard has.
    if ((tab.state & QStyle::State_HasFocus) && (tab.state & QStyle::State_KeyboardFocusChange)) {
        QPainterPath ring;
        // Inset half a pixel so the 1 px stroke falls wholly inside the plate, with the radius cut
        // by the same half pixel to stay concentric.
        ring.addRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), Radius::control - 0.5, Radius::control - 0.5);
        painter.strokePath(ring, QPen(tab.palette.color(QPalette::Highlight), 1));
    }
    painter.restore();
}

void TabLook::paintLabel(QPainter& painter, const QStyleOptionTab& tab) {
    const bool enabled = tab.state & QStyle::State_Enabled;
    const bool chosen = tab.state & QStyle::State_Selected;
    if (const QRect symbol = symbolRect(tab); !symbol.isEmpty()) {
        // Disabled wins over selected, both for the symbol's mode and for the title's colour.
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : chosen ? QIcon::Selected : QIcon::Normal;
        tab.icon.paint(&painter, symbol, Qt::AlignCenter, mode);
    }
    const QColor colour = !enabled ? tab.palette.color(QPalette::Disabled, QPalette::WindowText)
                          : chosen ? tab.palette.color(QPalette::Highlight)
                                   : tab.palette.color(QPalette::WindowText);
    painter.save();
    painter.setPen(colour);
    painter.drawText(titleRect(tab), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine,
                     tab.text);
    painter.restore();
}

void TabLook::paintPaneEdge(QPainter& painter, const QRect& pane, const QPalette& palette) {
    // A one-pixel line along the pane's top, in the text colour at a tenth of its alpha.
    painter.fillRect(QRect(pane.left(), pane.top(), pane.width(), 1),
                     scaledAlpha(palette.color(QPalette::WindowText), 0.1));
}

}  // namespace lumivid
