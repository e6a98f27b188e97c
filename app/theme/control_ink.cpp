#include "app/theme/control_ink.h"

#include "app/theme/colour_mix.h"

namespace lumivid {

namespace {

QColor blackAt(const QColor& whiteAtOpacity) { return QColor(0, 0, 0, whiteAtOpacity.alpha()); }

QColor opaque(const QColor& top, const QColor& bottom) {
    const qreal a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// A menu's highlight is its tint at this opacity over the panel: deep enough that the white
// title on it reads as well as text at rest does (a contrast of at least 4.5 : 1).
constexpr qreal kPlateOpacity = 0.75;

}  // namespace

ControlInk ControlInk::of(Appearance appearance) {
    if (appearance == Appearance::dark) {
        return {Ink::raised(), Ink::raisedHover(), Ink::hairlineStrong(), Ink::accent(),
                Ink::text(),   Ink::text2(),       Ink::hairlineStrong(), Ink::text3()};
    }
    const QColor white(Qt::white);
    return {white,
            opaque(blackAt(Ink::hairline()), white),
            blackAt(Ink::hairlineStrong()),
            Ink::adaptiveAccent(Appearance::light),
            blackAt(Ink::text()),
            blackAt(Ink::text2()),
            blackAt(Ink::hairlineStrong()),
            blackAt(Ink::text3())};
}

QColor PopupInk::panel() { return Ink::raised(); }
QColor PopupInk::border() { return Ink::hairlineStrong(); }
QColor PopupInk::text() { return Ink::text(); }
QColor PopupInk::shortcut() { return Ink::text3(); }
QColor PopupInk::disabled() { return Ink::text3(); }
QColor PopupInk::highlight() { return withAlpha(Ink::accent(), kPlateOpacity); }
QColor PopupInk::dangerHighlight() { return withAlpha(Ink::cut(), kPlateOpacity); }
QColor PopupInk::highlightedText() { return Qt::white; }
QColor PopupInk::danger() { return Ink::cut(); }
QColor PopupInk::separator() { return Ink::hairlineStrong(); }

QPalette PopupInk::palette(const QPalette& base) {
    QPalette palette = base;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            palette.setColor(group, role, panel());
        const QColor text = group == QPalette::Disabled ? disabled() : PopupInk::text();
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, highlight());
        palette.setColor(group, QPalette::HighlightedText, highlightedText());
    }
    return palette;
}

}  // namespace lumivid
