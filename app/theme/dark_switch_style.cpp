/*
 * Draws the switch from a track rectangle and an `on` amount. The capsule's fill crossfades from a
 * faint off fill to the horizontal gradient, and a hairline edge is stroked just inside it. Then
 * the knob is placed by knobRect with a soft shadow beneath. knobRect uses the raw amount, so a
 * spring's overshoot carries the knob slightly past its end, while the fills use the clamped
 * amount.
 */
#include "app/theme/dark_switch_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

#include "app/theme/ink.h"

namespace lumivid {

QRectF DarkSwitchStyle::knobRect(const QRectF& track, qreal on) {
    // Example: a track at x 0 fully on gives x = 2 + 13 = 15. The knob spans 15 to 28 of a 30-wide
    // track, leaving the same 2 as the leading inset.
    const qreal x = track.left() + knobInset + knobTravel * on;
    return {x, track.top() + knobInset, knobDiameter, knobDiameter};
}

void DarkSwitchStyle::paint(QPainter& painter, const QRectF& track, qreal on, Appearance appearance) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal amount = std::clamp(on, 0.0, 1.0);
    const qreal radius = track.height() / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);

    // The off fill gives way to the gradient as the knob travels.
    const bool light = appearance == Appearance::light;
    QColor offFill(light ? Qt::black : Qt::white);
    // The off fill's alpha falls to zero as the switch turns fully on.
    offFill.setAlphaF(float((light ? 0.14 : 0.12) * (1.0 - amount)));
    painter.fillPath(capsule, offFill);
    // The gradient is skipped entirely when fully off.
    if (amount > 0.0) {
        painter.save();
        painter.setOpacity(painter.opacity() * amount);
        painter.fillPath(capsule, Ink::gradientH(track));
        painter.restore();
    }
    QPainterPath edge;
    edge.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    QColor edgeColour = Ink::hairlineStrong();
    // A light window replaces the dark edge colour with black at an alpha of 31.
    if (light) edgeColour = QColor(0, 0, 0, 31);
    painter.strokePath(edge, QPen(edgeColour, 1.0));

    const QRectF knob = knobRect(track, on);
    // A soft shadow of about a point, half a point below the knob.
    const QPointF shadowCentre = knob.center() + QPointF(0.0, 0.5);
    QRadialGradient shadow(shadowCentre, knob.width() / 2 + 1.0);
    // For a 13-wide knob this is (6.5 − 1) / 7.5 ≈ 0.73: solid shadow to a point inside the knob's
    // edge, fading over the last two points.
    const qreal edgeStop = (knob.width() / 2 - 1.0) / (knob.width() / 2 + 1.0);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 77));
    shadow.setColorAt(edgeStop, QColor(0, 0, 0, 77));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    // Drawn before the knob so the white knob covers all but the fringe.
    painter.drawEllipse(shadowCentre, knob.width() / 2 + 1.0, knob.height() / 2 + 1.0);
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    painter.restore();
}

}  // namespace lumivid
