/*
 * Proxies Fusion and takes over how menus, tooltips, drop-down lists, fields, number fields,
 * scroll bars, sliders, tabs and push buttons are drawn, measured and hit-tested, handing the
 * painting to the look helpers and falling back to Fusion for anything unmatched. polish gives
 * each widget its palette, font, hover tracking and, where a compositor runs, a translucent
 * background. The mask hint cuts the rounded shape for popups that got none. subControlRect is the
 * one source of geometry: painting, hit-testing and the drop-down's open list all read it, so a
 * change there moves both what is drawn and where clicks land.
 */
#include "app/theme/app_style.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabBar>

#include <algorithm>

#include "app/theme/control_ink.h"
#include "app/theme/destructive_action.h"
#include "app/theme/field_look.h"
#include "app/theme/ink.h"
#include "app/theme/menu_look.h"
#include "app/theme/push_button_look.h"
#include "app/theme/radius.h"
#include "app/theme/slider_look.h"
#include "app/theme/symbols.h"
#include "app/theme/tab_look.h"
#include "app/theme/typo.h"
#include "platform/desktop/floating_window_hints.h"

namespace lumivid {

namespace {

// Side of a drop-down's chevron; a number field's arrows are one pixel smaller.
constexpr int kChevronSize = 8;
// Shortest scroll handle, in pixels; pixelMetric reports the same value so Qt and this style
// agree.
constexpr int kSmallestHandle = 30;

// A drop-down's open list is held in a private Qt window class, matched by its class name.
bool isPopupPanel(const QWidget* widget) {
    return qobject_cast<const QMenu*>(widget) != nullptr || (widget && widget->inherits("QComboBoxPrivateContainer"));
}

bool isTip(const QWidget* widget) { return widget != nullptr && widget->inherits("QTipLabel"); }

// A drop-down list's open list has the look of the window its field is in; menus and tooltips
// are dark. `widget` is the field, its open list's panel, or anything else.
Appearance popupAppearance(const QWidget* widget) {
    // Steps from the open list's panel up to the field that owns it.
    if (widget != nullptr && widget->inherits("QComboBoxPrivateContainer")) widget = widget->parentWidget();
    if (const auto* combo = qobject_cast<const QComboBox*>(widget)) return Ink::appearanceOf(combo->palette());
    return Appearance::dark;
}

// The menu item drawn at `rect` of `widget`, when `widget` is a menu.
const QAction* actionAt(const QWidget* widget, const QRect& rect) {
    const auto* menu = qobject_cast<const QMenu*>(widget);
    // Finds the item by the centre of the rectangle being drawn; null for anything that is not a
    // menu.
    return menu != nullptr ? menu->actionAt(rect.center()) : nullptr;
}

// The region is whole pixels, so the rounded corners come out stepped.
QRegion popupMaskRegion(const QRect& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon());
}

// Hover, focus and enabled, in that order, taken from the option's state bits.
FieldLook::State fieldState(const QStyleOption& option) {
    return {bool(option.state & QStyle::State_MouseOver), bool(option.state & QStyle::State_HasFocus),
            bool(option.state & QStyle::State_Enabled)};
}

// A drop-down list's item, drawn as a menu's. Qt keeps an icon column in every item of the
// open list, and measures an item by its row's rectangle, not by its text; the list draws and
// measures an item by its title, with the icon column only where an item has an icon.
QStyleOptionMenuItem comboListItem(const QStyleOptionMenuItem& item, const QComboBox& combo) {
    QStyleOptionMenuItem shown = item;
    bool icons = false;
    // Stops at the first icon: one icon anywhere keeps the column for every item.
    for (int i = 0; i < combo.count() && !icons; ++i) icons = !combo.itemIcon(i).isNull();
    if (!icons) shown.maxIconWidth = 0;
    return shown;
}

// Built at the right edge in left-to-right terms, then mirrored by visualRect for right-to-left; a
// rect 100 wide at x 0 with width 20 gives x 80 to 99.
QRect trailingStrip(const QStyleOption& option, int width, int top, int height) {
    const QRect& r = option.rect;
    return QStyle::visualRect(option.direction, r, QRect(r.right() + 1 - width, top, width, height));
}

}  // namespace

// QProxyStyle takes ownership of the Fusion base style.
AppStyle::AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("lumivid"));
}

// The offscreen platform counts as able to draw clear corners.
bool AppStyle::popupsCanBeClear() {
    return QGuiApplication::platformName() == QLatin1String("offscreen") || compositorRunning();
}

void AppStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (isPopupPanel(widget) || isTip(widget)) {
        // Only a window not yet made can still get clear corners; one made already has its
        // corners cut by the mask the style hints give.
        if (popupsCanBeClear() && !widget->testAttribute(Qt::WA_WState_Created))
            widget->setAttribute(Qt::WA_TranslucentBackground);
    }
    if (isPopupPanel(widget)) {
        // Menus get the dark popup palette; a drop-down's open list follows its field's palette.
        widget->setPalette(PopupInk::palette(widget->palette(), popupAppearance(widget)));
        if (qobject_cast<QMenu*>(widget) != nullptr) widget->setFont(Typo::body());
    }
    // The list view inside a drop-down's popup window, not the popup itself.
    if (auto* list = qobject_cast<QAbstractItemView*>(widget); list != nullptr && isPopupPanel(list->window())) {
        // A drop-down list's open list lies on the popup's own panel, as a menu's items do.
        list->setPalette(PopupInk::palette(list->palette(), popupAppearance(list->window())));
        // No fill on the view or its viewport, so the popup's rounded panel shows at the corners.
        list->setAutoFillBackground(false);
        list->viewport()->setAutoFillBackground(false);
    }
    if (qobject_cast<QMenuBar*>(widget) != nullptr) widget->setFont(Typo::body());
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QScrollBar*>(widget) ||
        qobject_cast<QMenuBar*>(widget) || qobject_cast<QTabBar*>(widget)) {
        // Without WA_Hover these widgets get no State_MouseOver, which fieldState and the scroll
        // handle's active look read.
        widget->setAttribute(Qt::WA_Hover);
    }
}

void AppStyle::unpolish(QWidget* widget) { QProxyStyle::unpolish(widget); }

void AppStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    switch (element) {
        case PE_PanelMenu:
        // Menus and tooltips share one panel, coloured by popupAppearance.
        case PE_PanelTipLabel: MenuLook::paintPanel(*painter, option->rect, popupAppearance(widget)); return;
        case PE_FrameMenu:
        // The menu panel's outline is drawn with the panel; the menu bar's background comes from
        // CE_MenuBarEmptyArea.
        case PE_PanelMenuBar: return;
        case PE_PanelLineEdit: {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            // A field without a frame sits inside a drop-down list or a number field, which
            // draws the field around it.
            if (frame != nullptr && frame->lineWidth > 0)
                FieldLook::paintField(*painter, option->rect, ControlInk::of(option->palette), fieldState(*option));
            return;
        }
        // The field's frame comes with PE_PanelLineEdit, so nothing more is drawn here.
        case PE_FrameLineEdit: return;
        case PE_FrameTabWidget: TabLook::paintPaneEdge(*painter, option->rect, option->palette); return;
        // No base line under the tab row.
        case PE_FrameTabBarBase: return;
        // A push button shows the keyboard with a ring of its own.
        case PE_FrameFocusRect:
            if (qobject_cast<const QPushButton*>(widget) != nullptr) return;
            break;
        default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void AppStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                           const QWidget* widget) const {
    switch (element) {
        case CE_MenuItem:
            // Drop-down items pass the field as widget, never destructive; menu items ask whether
            // their action is destructive.
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                    MenuLook::paintItem(*painter, comboListItem(*item, *combo), false, popupAppearance(combo));
                    return;
                }
                MenuLook::paintItem(*painter, *item, isDestructive(actionAt(widget, item->rect)));
                return;
            }
            break;
        // Left unpainted so the popup panel shows through.
        case CE_MenuEmptyArea: return;
        case CE_MenuBarEmptyArea: MenuLook::paintBarBackground(*painter, option->rect, option->palette); return;
        case CE_MenuBarItem:
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                MenuLook::paintBarItem(*painter, *item);
                return;
            }
            break;
        case CE_ComboBoxLabel:
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                // An editable drop-down shows its text in its own line edit.
                if (combo->editable) return;
                QRect text = subControlRect(CC_ComboBox, combo, SC_ComboBoxEditField, widget);
                if (!combo->currentIcon.isNull()) {
                    const int side = combo->iconSize.height();
                    const QRect icon(text.left(), text.top() + (text.height() - side) / 2, combo->iconSize.width(),
                                     side);
                    combo->currentIcon.paint(painter, visualRect(combo->direction, combo->rect, icon));
                    // The text starts six pixels past the icon; with an edit field at x 0 and a
                    // 16-pixel icon it starts at x 22.
                    text.setLeft(icon.right() + 1 + 6);
                }
                painter->save();
                painter->setPen(ControlInk::of(combo->palette).text);
                const QString shown =
                    painter->fontMetrics().elidedText(combo->currentText, Qt::ElideRight, text.width());
                painter->drawText(visualRect(combo->direction, combo->rect, text),
                                  Qt::AlignVCenter | int(visualAlignment(combo->direction, Qt::AlignLeft)), shown);
                painter->restore();
                return;
            }
            break;
        case CE_PushButtonBevel:
            // Flat buttons fall through to Fusion.
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button != nullptr && !(button->features & QStyleOptionButton::Flat)) {
                PushButtonLook::paintPlate(*painter, *button);
                return;
            }
            break;
        case CE_PushButtonLabel:
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
                button != nullptr && button->icon.isNull() && !(button->features & QStyleOptionButton::HasMenu)) {
                PushButtonLook::paintLabel(*painter, *button);
                return;
            }
            break;
        case CE_TabBarTabShape:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                TabLook::paintPlate(*painter, *tab);
                return;
            }
            break;
        case CE_TabBarTabLabel:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
                TabLook::paintLabel(*painter, *tab);
                return;
            }
            break;
        case CE_ScrollBarAddLine:
        case CE_ScrollBarSubLine:
        case CE_ScrollBarAddPage:
        case CE_ScrollBarSubPage:
        case CE_ScrollBarFirst:
        // Scroll bars have no arrow or end buttons: nothing drawn, and their rects are empty
        // below.
        case CE_ScrollBarLast: return;
        default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void AppStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    // One set of control colours from the option's palette serves every case below.
    const ControlInk ink = ControlInk::of(option->palette);
    switch (control) {
        case CC_ComboBox:
            if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
                if (combo->frame) FieldLook::paintField(*painter, combo->rect, ink, fieldState(*combo));
                const QRect arrow = subControlRect(CC_ComboBox, combo, SC_ComboBoxArrow, widget);
                FieldLook::paintChevron(*painter, QRectF(arrow).center(), kChevronSize, FieldLook::Chevron::down,
                                        combo->state & State_Enabled ? ink.quietText : ink.border);
                return;
            }
            break;
        case CC_SpinBox:
            if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
                if (spin->frame) FieldLook::paintField(*painter, spin->rect, ink, fieldState(*spin));
                // A number field without buttons keeps the field but no arrows.
                if (spin->buttonSymbols == QAbstractSpinBox::NoButtons) return;
                const auto arrow = [&](SubControl part, QAbstractSpinBox::StepEnabledFlag step,
                                       FieldLook::Chevron way) {
                    const bool usable = (spin->state & State_Enabled) && (spin->stepEnabled & step);
                    const bool pressed = (spin->activeSubControls & part) && (spin->state & State_Sunken);
                    const QRect r = subControlRect(CC_SpinBox, spin, part, widget);
                    FieldLook::paintChevron(*painter, QRectF(r).center(), kChevronSize - 1, way,
                                            !usable   ? ink.border
                                            : pressed ? ink.text
                                                      : ink.quietText);
                };
                arrow(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, FieldLook::Chevron::up);
                arrow(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, FieldLook::Chevron::down);
                return;
            }
            break;
        case CC_Slider:
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                SliderLook::paint(*painter, *slider);
                return;
            }
            break;
        case CC_ScrollBar:
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                // With nothing to scroll the bar is left empty, no handle.
                if (bar->maximum == bar->minimum) return;
                const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
                // Lit while hovered or while its handle is held down.
                const bool active = (bar->state & State_MouseOver) ||
                                    ((bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & State_Sunken));
                FieldLook::paintHandle(*painter,
                                       QRectF(handle).adjusted(scrollHandleInset, scrollHandleInset, -scrollHandleInset,
                                                               -scrollHandleInset),
                                       ink, active);
                return;
            }
            break;
        default: break;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

QRect AppStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                               const QWidget* widget) const {
    const QRect& r = option->rect;
    switch (control) {
        case CC_ComboBox:
            switch (sub) {
                case SC_ComboBoxFrame: return r;
                case SC_ComboBoxListBoxPopup: {
                    // The open list is at least as wide as the field, and wide enough for its
                    // widest item with its check column and paddings.
                    const auto* combo = qobject_cast<const QComboBox*>(widget);
                    // Without a drop-down widget there is no list to measure, so the list takes
                    // the field's rectangle.
                    if (combo == nullptr) return r;
                    const QAbstractItemView* list = combo->view();
                    const QMargins frame = list->window()->contentsMargins() + list->contentsMargins();
                    const int width = list->sizeHintForColumn(combo->modelColumn()) + frame.left() + frame.right();
                    if (width <= r.width()) return r;
                    return visualRect(option->direction, r, QRect(r.topLeft(), QSize(width, r.height())));
                }
                // The arrow strip is arrowWidth wide over the field's full height.
                case SC_ComboBoxArrow: return trailingStrip(*option, arrowWidth, r.top(), r.height());
                case SC_ComboBoxEditField:
                    // The text area stops where the arrow strip begins, one pixel in from top and
                    // bottom.
                    return visualRect(option->direction, r, r.adjusted(fieldTextInset, 1, -arrowWidth, -1));
                default: break;
            }
            break;
        case CC_SpinBox:
            if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option)) {
                const bool buttons = spin->buttonSymbols != QAbstractSpinBox::NoButtons;
                // An odd height gives the extra pixel to the down arrow: 25 gives 12 up and 13
                // down.
                const int upper = r.height() / 2;
                switch (sub) {
                    case SC_SpinBoxFrame: return r;
                    case SC_SpinBoxEditField:
                        return visualRect(option->direction, r,
                                          r.adjusted(fieldTextInset, 1, buttons ? -arrowWidth : -fieldTextInset, -1));
                    case SC_SpinBoxUp: return buttons ? trailingStrip(*option, arrowWidth, r.top(), upper) : QRect();
                    case SC_SpinBoxDown:
                        return buttons ? trailingStrip(*option, arrowWidth, r.top() + upper, r.height() - upper)
                                       : QRect();
                    default: break;
                }
            }
            break;
        case CC_Slider:
            if (const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                switch (sub) {
                    case SC_SliderGroove: return r;
                    case SC_SliderHandle: return SliderLook::knobRect(*slider);
                    // No tick marks: an empty rect.
                    case SC_SliderTickmarks: return {};
                    default: break;
                }
            }
            break;
        case CC_ScrollBar:
            if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
                const bool horizontal = bar->orientation == Qt::Horizontal;
                const int length = horizontal ? r.width() : r.height();
                const int range = bar->maximum - bar->minimum;
                int handle =
                    range <= 0 ? length : int(qint64(length) * bar->pageStep / (qint64(range) + bar->pageStep));
                // A handle is at least kSmallestHandle, but never longer than the track: a
                // 20-pixel bar gets a 20-pixel handle.
                handle = std::clamp(handle, std::min(kSmallestHandle, length), length);
                const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                                          length - handle, bar->upsideDown);
                const auto span = [&](int from, int size) {
                    const QRect part = horizontal ? QRect(r.left() + from, r.top(), size, r.height())
                                                  : QRect(r.left(), r.top() + from, r.width(), size);
                    // Mirrored for right-to-left; a vertical bar is unchanged.
                    return visualRect(option->direction, r, part);
                };
                switch (sub) {
                    case SC_ScrollBarGroove: return r;
                    case SC_ScrollBarSlider: return span(start, handle);
                    // The page parts fill the track before and after the handle, so a click beside
                    // the handle pages.
                    case SC_ScrollBarSubPage: return span(0, start);
                    case SC_ScrollBarAddPage: return span(start + handle, length - start - handle);
                    case SC_ScrollBarAddLine:
                    case SC_ScrollBarSubLine:
                    case SC_ScrollBarFirst:
                    // Empty rects, so there are no line buttons to hit.
                    case SC_ScrollBarLast: return {};
                    default: break;
                }
            }
            break;
        default: break;
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl AppStyle::hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                                   const QPoint& pos, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        // Only the handle and the two pages can be hit, the handle tested first; a point outside
        // all three hits nothing.
        for (const SubControl part : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage})
            if (subControlRect(control, option, part, widget).contains(pos)) return part;
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, pos, widget);
}

QRect AppStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    if (element == SE_LineEditContents) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A framed field's text is inset; a frameless one inside a drop-down or number field fills
        // its rect.
        if (frame != nullptr && frame->lineWidth > 0)
            return option->rect.adjusted(fieldTextInset, 1, -fieldTextInset, -1);
        return option->rect;
    }
    if (element == SE_TabWidgetTabBar) {
        // Tabs above their pages sit in the middle, with no offset for a raised chosen tab.
        const auto* frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame*>(option);
        // Only tabs above their pages are centred, and never wider than the frame.
        if (frame != nullptr && (frame->shape == QTabBar::RoundedNorth || frame->shape == QTabBar::TriangularNorth)) {
            const QRect& r = frame->rect;
            const int width = std::min(frame->tabBarSize.width(), r.width());
            return {r.left() + (r.width() - width) / 2, r.top(), width, frame->tabBarSize.height()};
        }
    }
    if (element == SE_TabBarTabText) {
        // The title lies below the symbol, over the tab's whole width, not beside it.
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) return TabLook::titleRect(*tab);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize AppStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                 const QWidget* widget) const {
    switch (type) {
        case CT_MenuItem:
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                if (const auto* combo = qobject_cast<const QComboBox*>(widget)) {
                    const QStyleOptionMenuItem shown = comboListItem(*item, *combo);
                    const QFontMetrics metrics(shown.font);
                    // Measured by the item's title and font, not the row rectangle Qt passes in.
                    return MenuLook::itemSize(shown, {metrics.horizontalAdvance(shown.text), metrics.height()});
                }
                return MenuLook::itemSize(*item, size);
            }
            break;
        // Menu bar items get side padding and are at least 24 tall.
        case CT_MenuBarItem: return {size.width() + 2 * fieldTextInset, std::max(size.height() + 8, 24)};
        case CT_LineEdit: {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            // A frameless line edit keeps Fusion's size; the field around it makes room.
            if (frame == nullptr || frame->lineWidth <= 0) break;
            return {size.width() + 2 * fieldTextInset, std::max(size.height(), fieldHeight)};
        }
        // Width for the text inset, the arrow strip and four pixels more; height at least a
        // field's.
        case CT_ComboBox: return {size.width() + fieldTextInset + arrowWidth + 4, std::max(size.height(), fieldHeight)};
        case CT_SpinBox: return {size.width() + fieldTextInset + arrowWidth, std::max(size.height(), fieldHeight)};
        case CT_TabBarTab:
            if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) return TabLook::tabSize(*tab);
            break;
        default: break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int AppStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
        // The panel draws its own outline inside its edge; no frame of Qt's around it.
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuBarPanelWidth: return 0;
        case PM_MenuVMargin: return menuVerticalMargin;
        case PM_MenuBarItemSpacing: return 2;
        case PM_MenuBarHMargin: return 4;
        case PM_MenuBarVMargin: return 2;
        // The negative of the menu's vertical margin.
        case PM_SubMenuOverlap: return -menuVerticalMargin;
        case PM_ToolTipLabelFrameWidth: return tipPadding;
        case PM_ScrollBarExtent: return scrollBarExtent;
        // The same minimum subControlRect clamps the handle to.
        case PM_ScrollBarSliderMin: return kSmallestHandle;
        case PM_SliderLength:
        case PM_SliderControlThickness: return SliderLook::knobDiameter;
        case PM_SliderThickness: return SliderLook::thickness;
        // Tabs sit side by side and the chosen one stays in its place, level with the others.
        case PM_TabBarTabOverlap:
        case PM_TabBarBaseOverlap:
        case PM_TabBarTabShiftHorizontal:
        case PM_TabBarTabShiftVertical: return 0;
        default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QIcon AppStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
    if (icon != SP_LineEditClearButton) return QProxyStyle::standardIcon(icon, option, widget);
    // The text field's clear button: the interface's own symbol in the quiet text colour.
    const QPalette palette = option != nullptr ? option->palette : widget != nullptr ? widget->palette() : QPalette();
    constexpr int side = 16;
    QPixmap pixmap(QSize(side, side) * 2);
    // Drawn at twice the size with a pixel ratio of two, so it stays 16 logical pixels and sharp
    // on dense screens.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Symbols::draw(painter, QRectF(0, 0, side, side), u"xmark.circle.fill", ControlInk::of(palette).quietText, 11);
    painter.end();
    return QIcon(pixmap);
}

int AppStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                        QStyleHintReturn* returned) const {
    switch (hint) {
        case SH_Menu_Mask:
        case SH_ToolTip_Mask: {
            // A popup that cannot be clear at its corners is cut to its rounded shape instead.
            auto* mask = qstyleoption_cast<QStyleHintReturnMask*>(returned);
            if (mask == nullptr || option == nullptr || widget == nullptr ||
                widget->testAttribute(Qt::WA_TranslucentBackground))
                return 0;
            mask->region = popupMaskRegion(option->rect, MenuLook::cornerRadius());
            return 1;
        }
        // The open list works as a popup that draws its items as menu items with the field as
        // widget, which drawControl and sizeFromContents catch.
        case SH_ComboBox_Popup: return 1;
        // Tooltips are fully opaque.
        case SH_ToolTipLabel_Opacity: return 255;
        case SH_Menu_FlashTriggeredItem: return 0;
        // Scroll bars stay shown rather than fading in on scrolling.
        case SH_ScrollBar_Transient: return 0;
        // Tabs sit centred over their pages, as a preferences window's toolbar does.
        case SH_TabBar_Alignment: return Qt::AlignCenter;
        default: break;
    }
    return QProxyStyle::styleHint(hint, option, widget, returned);
}

}  // namespace lumivid
