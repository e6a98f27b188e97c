#pragma once

#include <QProxyStyle>

namespace lumivid {

// The one style of the whole application: the controls Qt draws itself (menus and the menu bar,
// tooltips, text fields, drop-down lists, number fields, scroll bars, sliders, push buttons and
// tabs) in the interface's own colours, type and corners, so that nothing a user reaches looks
// like a stock toolkit widget.
// The application's own controls paint themselves and do not depend on it.
class AppStyle : public QProxyStyle {
    Q_OBJECT

public:
    // Item sizes and paddings, in device-independent pixels.
    static constexpr int menuItemHeight = 26;
    static constexpr int menuSeparatorHeight = 9;
    static constexpr int menuSidePadding = 12;
    static constexpr int menuShortcutGap = 28;
    static constexpr int menuVerticalMargin = 5;
    static constexpr int menuPlateInset = 4;
    static constexpr int fieldHeight = 28;
    static constexpr int fieldTextInset = 8;
    static constexpr int arrowWidth = 22;
    static constexpr int scrollBarExtent = 10;
    static constexpr int scrollHandleInset = 2;
    static constexpr int tipPadding = 4;

    AppStyle();

    // Whether a popup can have clear corners (a compositor mixes them with what lies beneath, or
    // the pictures of the offscreen platform); otherwise its corners are cut by a mask.
    static bool popupsCanBeClear();

    void polish(QWidget* widget) override;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option, const QPoint& pos,
                                     const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override;
};

}  // namespace lumivid
