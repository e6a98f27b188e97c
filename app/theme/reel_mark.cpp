/*
 * Draws the logo at any square size. geometry derives every measure as a fraction of the side.
 * paint fills a rounded gradient tile, strokes a rounded screen outline centred on it, then draws
 * a tally-coloured dot with a white ring, offset up and to the right. The widget keeps the fixed
 * size given to its constructor and paints through the same static paint, which any painter can
 * use.
 */
#include "app/theme/reel_mark.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/theme/ink.h"

namespace lumivid {

ReelMark::ReelMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_NoSystemBackground);
}

ReelMark::Geometry ReelMark::geometry(qreal size) {
    Geometry g;
    g.tileRadius = 0.26 * size;
    g.screen = QSizeF(0.56 * size, 0.42 * size);
    g.screenRadius = 0.12 * size;
    // The lines keep a least width so a small mark stays legible.
    g.screenLine = std::max(0.07 * size, 1.2);
    g.dotDiameter = 0.17 * size;
    g.dotRing = std::max(0.03 * size, 0.8);
    g.dotOffset = QPointF(0.26 * size, 0.2 * size);
    return g;
}

void ReelMark::paint(QPainter& painter, const QRectF& square) {
    // A rectangle that is not square gets a centred square of its shorter side.
    const qreal size = std::min(square.width(), square.height());
    const Geometry g = geometry(size);
    const QRectF tile(square.center() - QPointF(size / 2, size / 2), QSizeF(size, size));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, g.tileRadius, g.tileRadius);
    painter.fillPath(tilePath, Ink::gradient(tile));

    // Lines are drawn inside their shapes' edges.
    QRectF screen(QPointF(0, 0), g.screen);
    screen.moveCenter(tile.center());
    const qreal halfLine = g.screenLine / 2;
    QPainterPath screenPath;
    // Inset by half the line, so the stroke's outer edge lands on the screen's edge; the radius
    // shrinks by the same half, held at zero.
    screenPath.addRoundedRect(screen.adjusted(halfLine, halfLine, -halfLine, -halfLine),
                              std::max<qreal>(0.0, g.screenRadius - halfLine),
                              std::max<qreal>(0.0, g.screenRadius - halfLine));
    QColor screenColor(Qt::white);
    screenColor.setAlphaF(0.92f);
    painter.strokePath(screenPath, QPen(screenColor, g.screenLine));

    // Upward is negative y on screen.
    const QPointF dotCentre = tile.center() + QPointF(g.dotOffset.x(), -g.dotOffset.y());
    const qreal dotRadius = g.dotDiameter / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::tally());
    painter.drawEllipse(dotCentre, dotRadius, dotRadius);
    QColor ringColor(Qt::white);
    ringColor.setAlphaF(0.9f);
    // The ring's outer edge meets the dot's: at size 40, a dot radius of 3.4 and a ring width of
    // 1.2 give a ring radius of 2.8.
    const qreal ringRadius = std::max<qreal>(0.0, dotRadius - g.dotRing / 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(ringColor, g.dotRing));
    painter.drawEllipse(dotCentre, ringRadius, ringRadius);
    painter.restore();
}

QSize ReelMark::sizeHint() const {
    // Rounded up so a fractional size is never cut.
    const int side = int(std::ceil(size_));
    return {side, side};
}

void ReelMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()));
}

}  // namespace lumivid
