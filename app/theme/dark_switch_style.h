#pragma once

#include <QRectF>

#include "app/polish/animation.h"
#include "app/theme/ink.h"

class QPainter;

namespace lumivid {

// The application's switch: a small capsule whose knob slides to the trailing end when on.
struct DarkSwitchStyle {
    DarkSwitchStyle() = delete;

    static constexpr qreal trackWidth = 30.0;
    static constexpr qreal trackHeight = 17.0;
    static constexpr qreal knobDiameter = 13.0;
    static constexpr qreal knobInset = 2.0;
    static constexpr qreal knobTravel = trackWidth - trackHeight;  // 13

    // `on` runs from 0 (off) to 1 (on); a spring may carry it a little past either end.
    static QRectF knobRect(const QRectF& track, qreal on);
    // On a light window the off track and the edge darken the window instead of lightening it,
    // so the switch reads in either look; the on track and the knob are the same in both.
    static void paint(QPainter& painter, const QRectF& track, qreal on, Appearance appearance = Appearance::dark);

    static Animation flipAnimation() { return Animation::spring(0.25, 0.8); }
};

}  // namespace lumivid
