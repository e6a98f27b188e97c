#pragma once

#include <QRectF>

#include "app/polish/animation.h"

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
    static void paint(QPainter& painter, const QRectF& track, qreal on);

    static Animation flipAnimation() { return Animation::spring(0.25, 0.8); }
};

}  // namespace lumivid
