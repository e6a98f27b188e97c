/*
 * Decides each scrubber boundary's role from its position, gives the help text for that role, and
 * paints the role's mark. `draw` blends size and colour between rest and hover by `lit`, using the
 * local `mix` helpers.
 */
#include "app/storyboard/edge_handle.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/theme/ink.h"

namespace lumivid::EdgeHandle {

namespace {

// Linear blend: f 0 gives a, f 1 gives b.
double mix(double a, double b, double f) { return a + (b - a) * f; }

// Blends every channel, alpha too, in floating point.
QColor mix(const QColor& a, const QColor& b, double f) {
    return QColor::fromRgbF(float(mix(a.redF(), b.redF(), f)), float(mix(a.greenF(), b.greenF(), f)),
                            float(mix(a.blueF(), b.blueF(), f)), float(mix(a.alphaF(), b.alphaF(), f)));
}

}  // namespace

// The first test wins, so a single boundary (count 1) is the in point, never the out point.
EdgeRole role(std::size_t index, std::size_t count) {
    if (index == 0) return EdgeRole::in;
    if (index + 1 == count) return EdgeRole::out;
    return EdgeRole::edge;
}

QString help(EdgeRole role) {
    switch (role) {
        case EdgeRole::in: return QStringLiteral("In point — drag to trim the start");
        case EdgeRole::out: return QStringLiteral("Out point — drag to trim the end");
        case EdgeRole::edge: break;
    }
    return QStringLiteral("Shot edge — drag to move it");
}

void draw(QPainter& painter, QPointF topLeft, EdgeRole role, double lit) {
    // Clamped so that an overshooting animation value never grows the bar past 3 by 18.
    lit = std::clamp(lit, 0.0, 1.0);
    // Save and restore keep the translation and pen from reaching the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(topLeft);
    if (role == EdgeRole::edge) {
        // At lit 0.5 the bar is 2.25 by 16, its left at (10 − 2.25) / 2 = 3.875 in the 10-wide
        // box.
        const double w = mix(1.5, 3, lit);
        const double h = mix(14, 18, lit);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF((size.width() - w) / 2, (size.height() - h) / 2, w, h), w / 2, w / 2);
        painter.fillPath(capsule, mix(Ink::text3(), Ink::text(), lit));
    } else {
        QPen pen(mix(Ink::text2(), Ink::text(), lit), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A bracket that opens toward the kept part of the reel.
        const bool in = role == EdgeRole::in;
        // In point: spine at x 3, arms reaching right to 8; out point: spine at 7, arms reaching
        // left to 2.
        const double outer = in ? 8 : 2;
        const double spine = in ? 3 : 7;
        const QPointF points[] = {{outer, 3}, {spine, 3}, {spine, 19}, {outer, 19}};
        painter.drawPolyline(points, 4);
    }
    painter.restore();
}

}  // namespace lumivid::EdgeHandle
