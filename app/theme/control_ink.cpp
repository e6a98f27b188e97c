/*
 * Picks the colours Qt's own controls and popups are drawn in, for a dark or a light window. Dark
 * values come straight from Ink. Light values are built from the same Ink entries: blackAt keeps
 * only an entry's alpha on black, opaque flattens a translucent colour over white where a fill
 * must be solid, and readableOn darkens a colour against white just far enough. PopupInk's getters
 * each depend only on the appearance, and palette() gathers them into a QPalette.
 */
#include "app/theme/control_ink.h"

#include "app/theme/colour_mix.h"

namespace lumivid {

namespace {

// Only the integer alpha of the given colour survives; its red, green and blue are dropped for
// black.
QColor blackAt(const QColor& whiteAtOpacity) { return QColor(0, 0, 0, whiteAtOpacity.alpha()); }

// Source-over of `top` on `bottom` by top's alpha, returned fully opaque. Example: black at alpha
// 0.1 over white gives 0.9 in each channel.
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
        // Braced in the struct's field order: field, fieldHover, border, focus, text, quietText,
        // handle, handleActive.
        return {Ink::raised(), Ink::raisedHover(), Ink::hairlineStrong(), Ink::accent(),
                Ink::text(),   Ink::text2(),       Ink::hairlineStrong(), Ink::text3()};
    }
    const QColor white(Qt::white);
    // The hover fill is flattened over white so the field stays opaque. The border and the resting
    // handle share one value.
    return {white,
            opaque(blackAt(Ink::hairline()), white),
            blackAt(Ink::hairlineStrong()),
            Ink::adaptiveAccent(Appearance::light),
            blackAt(Ink::text()),
            blackAt(Ink::text2()),
            blackAt(Ink::hairlineStrong()),
            blackAt(Ink::text3())};
}

QColor PopupInk::panel(Appearance appearance) {
    return appearance == Appearance::dark ? Ink::raised() : QColor(Qt::white);
}
QColor PopupInk::border(Appearance appearance) {
    return appearance == Appearance::dark ? Ink::hairlineStrong() : blackAt(Ink::hairlineStrong());
}
QColor PopupInk::text(Appearance appearance) {
    return appearance == Appearance::dark ? Ink::text() : blackAt(Ink::text());
}
QColor PopupInk::shortcut(Appearance appearance) {
    return appearance == Appearance::dark ? Ink::text3() : blackAt(Ink::text3());
}
// Disabled items share the shortcut column's colour in both looks.
QColor PopupInk::disabled(Appearance appearance) { return shortcut(appearance); }
// On white the plates are opaque and deep enough for white text (4.5 : 1 at least).
QColor PopupInk::highlight(Appearance appearance) {
    return appearance == Appearance::dark ? withAlpha(Ink::accent(), kPlateOpacity) : Ink::adaptiveAccent(appearance);
}
QColor PopupInk::dangerHighlight(Appearance appearance) {
    // On white, readableOn with its default 4.5 : 1 deepens the cut colour until white text reads
    // on the plate.
    return appearance == Appearance::dark ? withAlpha(Ink::cut(), kPlateOpacity) : readableOn(Ink::cut(), Qt::white);
}
// White in both looks: every highlight plate is chosen to carry white text.
QColor PopupInk::highlightedText(Appearance) { return Qt::white; }
QColor PopupInk::danger(Appearance appearance) {
    // Same colour as the light danger plate, here used for the title against the white panel.
    return appearance == Appearance::dark ? Ink::cut() : readableOn(Ink::cut(), Qt::white);
}
QColor PopupInk::separator(Appearance appearance) { return border(appearance); }

QPalette PopupInk::palette(const QPalette& base, Appearance appearance) {
    QPalette palette = base;
    // All three groups get the same colours, so an inactive popup looks like an active one.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase})
            palette.setColor(group, role, panel(appearance));
        // Only the Disabled group takes the quieter text colour.
        const QColor text = group == QPalette::Disabled ? disabled(appearance) : PopupInk::text(appearance);
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            palette.setColor(group, role, text);
        palette.setColor(group, QPalette::Highlight, highlight(appearance));
        palette.setColor(group, QPalette::HighlightedText, highlightedText(appearance));
    }
    return palette;
}

}  // namespace lumivid
