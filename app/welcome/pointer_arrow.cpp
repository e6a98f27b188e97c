/*
 * Scales a fixed outline by height / 16, offsets it to `tip`, closes it and draws it black with a
 * 1.2-wide round-joined white edge, all inside a saved painter state.
 */
#include "app/welcome/pointer_arrow.h"

#include <QPainter>
#include <QPainterPath>

namespace lumivid {

void PointerArrow::paint(QPainter& painter, const QPointF& tip, qreal height) {
    // The classic arrow, in sixteenths of its height.
    static const QPointF outline[] = {{0, 0}, {0, 14}, {3.6, 10.8}, {6.2, 16}, {8.4, 15}, {5.9, 9.9}, {10.4, 9.9}};
    // For a height of 32, unit is 2, so the outline's 0–16 span becomes 0–32.
    const qreal unit = height / 16.0;
    QPainterPath path;
    path.moveTo(tip + outline[0] * unit);
    for (const QPointF& point : outline) path.lineTo(tip + point * unit);
    path.closeSubpath();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPath(path);
    painter.restore();
}

}  // namespace lumivid
