/*
 * Paints pop-up menus and the menu bar for the application's style. paintPanel draws the rounded
 * panel. paintItem lays out a row from left to right: check column, icon column, title,
 * right-aligned shortcut, then the submenu chevron. itemSize reserves the same columns, so the
 * painting fits the size Qt was given. Pop-up colours come from PopupInk by Appearance, while bar
 * colours come from the item's palette and ControlInk.
 */
#include "app/theme/menu_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>

#include <algorithm>

#include "app/theme/app_style.h"
#include "app/theme/control_ink.h"
#include "app/theme/field_look.h"
#include "app/theme/radius.h"

namespace lumivid {

namespace {

// The plate under an item keeps clear of the panel's rounded outline.
constexpr qreal kPlateRadius = Radius::control - 2;
// Room for the text above and below it, whatever the font.
constexpr int kTextLeading = 8;

// Multiplies the alpha already present: 0.9 × 0.75 gives 0.675.
QColor faded(QColor colour, qreal opacity) {
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

// The tick has a fixed size, 8 pixels wide, centred in `box` whatever the box's size.
void paintCheck(QPainter& painter, const QRectF& box, const QColor& colour) {
    const QPointF c = box.center();
    QPainterPath tick;
    tick.moveTo(c + QPointF(-4, 0));
    tick.lineTo(c + QPointF(-1, 3));
    tick.lineTo(c + QPointF(4, -3.5));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(tick, QPen(colour, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void paintPlate(QPainter& painter, const QRectF& rect, const QColor& colour) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(rect, kPlateRadius, kPlateRadius);
    painter.fillPath(plate, colour);
    painter.restore();
}

}  // namespace

qreal MenuLook::cornerRadius() { return Radius::control + 1; }

void MenuLook::paintPanel(QPainter& painter, const QRectF& rect, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = cornerRadius();
    QPainterPath body;
    body.addRoundedRect(rect, radius, radius);
    // Source mode replaces the pixels under the panel instead of blending over them; normal
    // blending is restored before the border is stroked.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillPath(body, PopupInk::panel(appearance));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    QPainterPath edge;
    // The half-pixel inset keeps the one-pixel line crisp.
    edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(edge, QPen(PopupInk::border(appearance), 1));
    painter.restore();
}

void MenuLook::paintItem(QPainter& painter, const QStyleOptionMenuItem& item, bool destructive,
                         Appearance appearance) {
    const QRect rect = item.rect;
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        // The extra 0.5 centres the one-pixel line on a pixel row.
        const qreal y = rect.center().y() + 0.5;
        painter.save();
        painter.setPen(QPen(PopupInk::separator(appearance), 1));
        // The line reaches 2 pixels past the side padding at each end.
        painter.drawLine(QPointF(rect.left() + AppStyle::menuSidePadding - 2, y),
                         QPointF(rect.right() + 1 - AppStyle::menuSidePadding + 2, y));
        painter.restore();
        return;
    }
    if (item.menuItemType == QStyleOptionMenuItem::EmptyArea) return;

    const bool enabled = item.state & QStyle::State_Enabled;
    // A disabled item is never highlighted, even when Qt marks it selected.
    const bool selected = enabled && (item.state & QStyle::State_Selected);
    if (selected) {
        paintPlate(painter, QRectF(rect).adjusted(AppStyle::menuPlateInset, 0, -AppStyle::menuPlateInset, 0),
                   destructive ? PopupInk::dangerHighlight(appearance) : PopupInk::highlight(appearance));
    }
    // Disabled wins over selected, and selected wins over destructive.
    const QColor titleColour = !enabled      ? PopupInk::disabled(appearance)
                               : selected    ? PopupInk::highlightedText(appearance)
                               : destructive ? PopupInk::danger(appearance)
                                             : PopupInk::text(appearance);
    const QColor shortcutColour = !enabled   ? PopupInk::disabled(appearance)
                                  : selected ? faded(PopupInk::highlightedText(appearance), 0.75)
                                             : PopupInk::shortcut(appearance);

    // QRect::right() is left + width − 1, hence the + 1.
    int x = rect.left() + AppStyle::menuSidePadding;
    const int right = rect.right() + 1 - AppStyle::menuSidePadding;
    // Every row of a checkable menu reserves the column, checked or not, so the titles line up.
    if (item.menuHasCheckableItems) {
        if (item.checked) paintCheck(painter, QRectF(x, rect.top(), checkColumn - 4, rect.height()), titleColour);
        x += checkColumn;
    }
    // The icon column is reserved whenever any item has an icon, even if this one has none. The
    // side is capped by the row height: maxIconWidth 16 in a 20-high row gives 12.
    if (item.maxIconWidth > 0 && !item.icon.isNull()) {
        const int side = std::min(item.maxIconWidth, rect.height() - 8);
        const QRect iconRect(x, rect.top() + (rect.height() - side) / 2, side, side);
        item.icon.paint(&painter, iconRect, Qt::AlignCenter, enabled ? QIcon::Normal : QIcon::Disabled);
        x += item.maxIconWidth + iconGap;
    } else if (item.maxIconWidth > 0) {
        x += item.maxIconWidth + iconGap;
    }

    // The text before a tab is the title and the text after it is the shortcut; with no tab, the
    // shortcut is empty.
    const qsizetype tab = item.text.indexOf(u'\t');
    const QString title = tab < 0 ? item.text : item.text.left(tab);
    const QString shortcut = tab < 0 ? QString() : item.text.mid(tab + 1);
    const int arrowRoom = item.menuItemType == QStyleOptionMenuItem::SubMenu ? submenuArrow : 0;

    painter.save();
    painter.setFont(item.font);
    // The title and shortcut share one rectangle, which leaves room for the arrow at the right.
    const QRect titleRect(x, rect.top(), right - arrowRoom - x, rect.height());
    painter.setPen(titleColour);
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic | Qt::TextSingleLine, title);
    if (!shortcut.isEmpty()) {
        painter.setPen(shortcutColour);
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignRight | Qt::TextSingleLine, shortcut);
    }
    painter.restore();
    if (arrowRoom > 0) {
        // Centred in the arrow's room.
        FieldLook::paintChevron(painter, QPointF(right - arrowRoom / 2.0, rect.center().y() + 0.5), 8,
                                FieldLook::Chevron::right, selected ? titleColour : PopupInk::shortcut(appearance));
    }
}

// Mirrors paintItem's columns, so a row is as wide as the columns it paints.
QSize MenuLook::itemSize(const QStyleOptionMenuItem& item, QSize contents) {
    if (item.menuItemType == QStyleOptionMenuItem::Separator) return {contents.width(), AppStyle::menuSeparatorHeight};
    int width = contents.width() + 2 * AppStyle::menuSidePadding;
    if (item.menuHasCheckableItems) width += checkColumn;
    if (item.maxIconWidth > 0) width += item.maxIconWidth + iconGap;
    // Qt adds the widest shortcut itself; the gap before the column is the style's.
    if (item.reservedShortcutWidth > 0 || item.text.contains(u'\t')) width += AppStyle::menuShortcutGap;
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu) width += submenuArrow;
    // At least the style's row height, or the font's height plus 8: a font 17 high gives 25.
    const int height = std::max(AppStyle::menuItemHeight, QFontMetrics(item.font).height() + kTextLeading);
    return {width, height};
}

// Window colour with a one-pixel border line along the bottom.
void MenuLook::paintBarBackground(QPainter& painter, const QRectF& rect, const QPalette& palette) {
    painter.fillRect(rect, palette.color(QPalette::Window));
    const ControlInk ink = ControlInk::of(palette);
    painter.fillRect(QRectF(rect.left(), rect.bottom() - 1, rect.width(), 1), ink.border);
}

void MenuLook::paintBarItem(QPainter& painter, const QStyleOptionMenuItem& item) {
    const bool enabled = item.state & QStyle::State_Enabled;
    // Lit while hovered (Selected) or while its menu is open (Sunken).
    const bool lit = enabled && (item.state & (QStyle::State_Selected | QStyle::State_Sunken));
    painter.fillRect(item.rect, item.palette.color(QPalette::Window));
    if (lit) {
        // Inset 1 pixel at the sides and 3 pixels at the top and bottom.
        paintPlate(painter, QRectF(item.rect).adjusted(1, 3, -1, -3), ControlInk::of(item.palette).fieldHover);
    }
    painter.save();
    painter.setFont(item.font);
    // Uses the disabled colour group for a disabled item.
    painter.setPen(item.palette.color(enabled ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(item.rect, Qt::AlignCenter | Qt::TextHideMnemonic | Qt::TextSingleLine, item.text);
    painter.restore();
}

}  // namespace lumivid
