#pragma once

#include <QColor>
#include <QLinearGradient>
#include <QPalette>
#include <QRectF>

namespace lumivid {

// Which palette a colour that follows the window's look resolves for.
enum class Appearance { dark, light };

// The palette of the whole (dark) interface. Screens name these colours instead of writing
// colour values, so the application changes colour in one place.
struct Ink {
    Ink() = delete;

    // Opaque colours, made from colour texts so that a text means the same colour here as in
    // the engine's backdrops.
    static const QColor& canvas();
    static const QColor& panel();
    static const QColor& raised();
    static const QColor& raisedHover();
    static const QColor& film();
    static const QColor& violet();
    static const QColor& blue();
    static const QColor& accent();
    static const QColor& tally();
    static const QColor& speed();
    static const QColor& cut();
    static const QColor& ok();
    static const QColor& warn();

    // White at a fixed opacity.
    static const QColor& hairline();
    static const QColor& hairlineStrong();
    static const QColor& text();
    static const QColor& text2();
    static const QColor& text3();

    // A second name for the accent: zoom shots wear it.
    static const QColor& zoom() { return accent(); }

    // Violet to blue from the top-leading to the bottom-trailing corner of `rect`.
    static QLinearGradient gradient(const QRectF& rect, Qt::LayoutDirection direction = Qt::LeftToRight);
    // Violet to blue from the leading to the trailing edge of `rect`.
    static QLinearGradient gradientH(const QRectF& rect, Qt::LayoutDirection direction = Qt::LeftToRight);

    // The settings window's tint: lighter on a dark window, deeper on a light one.
    static QColor adaptiveAccent(Appearance appearance);
    static Appearance appearanceOf(const QPalette& palette);
};

}  // namespace lumivid
