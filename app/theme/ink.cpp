/*
 * Defines Ink's colour accessors with two macros. Each accessor returns a reference to a
 * function-local static built on its first call, either parsed from a colour text by ciColor or
 * made as white at a fixed alpha by withAlpha. Both gradients go through violetToBlue and only
 * swap their end points for right-to-left layouts.
 */
#include "app/theme/ink.h"

#include "app/theme/colour_mix.h"
#include "core/common/ci_color.h"

namespace lumivid {

namespace {

QLinearGradient violetToBlue(const QPointF& start, const QPointF& end) {
    QLinearGradient gradient(start, end);
    gradient.setColorAt(0.0, Ink::violet());
    gradient.setColorAt(1.0, Ink::blue());
    return gradient;
}

}  // namespace

// The static local is built once, thread-safely, on the first call, and the returned reference
// stays valid for the life of the program; both macros are undefined after use.
#define LUMIVID_INK_TEXT(name, text)               \
    const QColor& Ink::name() {                    \
        static const QColor color = ciColor(text); \
        return color;                              \
    }
#define LUMIVID_INK_WHITE(name, opacity)                           \
    const QColor& Ink::name() {                                    \
        static const QColor color = withAlpha(Qt::white, opacity); \
        return color;                                              \
    }

LUMIVID_INK_TEXT(canvas, "#0D0B14")
LUMIVID_INK_TEXT(panel, "#15121F")
LUMIVID_INK_TEXT(raised, "#1E1A2B")
LUMIVID_INK_TEXT(raisedHover, "#272238")
LUMIVID_INK_TEXT(film, "#09080E")
LUMIVID_INK_TEXT(violet, "#6A11CB")
LUMIVID_INK_TEXT(blue, "#2575FC")
LUMIVID_INK_TEXT(accent, "#8F7BFF")
LUMIVID_INK_TEXT(tally, "#F0483E")
LUMIVID_INK_TEXT(speed, "#E3A63F")
LUMIVID_INK_TEXT(cut, "#E5544B")
LUMIVID_INK_TEXT(ok, "#4CC38A")
LUMIVID_INK_TEXT(warn, "#F2A93B")

LUMIVID_INK_WHITE(hairline, 0.07)
LUMIVID_INK_WHITE(hairlineStrong, 0.13)
LUMIVID_INK_WHITE(text, 0.93)
LUMIVID_INK_WHITE(text2, 0.6)
LUMIVID_INK_WHITE(text3, 0.38)

#undef LUMIVID_INK_TEXT
#undef LUMIVID_INK_WHITE

QLinearGradient Ink::gradient(const QRectF& rect, Qt::LayoutDirection direction) {
    // Right to left starts at the top-right corner, so violet stays at the leading corner.
    return direction == Qt::RightToLeft ? violetToBlue(rect.topRight(), rect.bottomLeft())
                                        : violetToBlue(rect.topLeft(), rect.bottomRight());
}

QLinearGradient Ink::gradientH(const QRectF& rect, Qt::LayoutDirection direction) {
    // Both points sit on the vertical centre, so the colour changes only across the width.
    const qreal y = rect.center().y();
    return direction == Qt::RightToLeft ? violetToBlue({rect.right(), y}, {rect.left(), y})
                                        : violetToBlue({rect.left(), y}, {rect.right(), y});
}

// Given as fixed components rather than derived from accent().
QColor Ink::adaptiveAccent(Appearance appearance) {
    return appearance == Appearance::dark ? QColor::fromRgbF(0.56f, 0.48f, 1.0f)
                                          : QColor::fromRgbF(0.416f, 0.067f, 0.796f);
}

// Equal lightness counts as light.
Appearance Ink::appearanceOf(const QPalette& palette) {
    // A window whose background is darker than its text is a dark window.
    return palette.color(QPalette::Window).lightnessF() < palette.color(QPalette::WindowText).lightnessF()
               ? Appearance::dark
               : Appearance::light;
}

}  // namespace lumivid
