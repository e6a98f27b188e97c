/*
 * Draws a rounded rectangle of one colour into a transparent layer taken from the pool, offset so
 * canvas coordinates land inside `area`, then blurs that layer's alpha to soften its edge.
 */
#include "core/render/soft_shape.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "core/render/gaussian_blur.h"

namespace lumivid {

// Three sigmas plus two pixels: a sigma of 2.0 gives ceil(6) + 2 = 8.
int blurMargin(double sigma) { return static_cast<int>(std::ceil(3 * sigma)) + 2; }

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    const double r = std::max(radius, 0.0);
    if (r > 0)
        path.addRoundedRect(rect, r, r);
    else
        path.addRect(rect);
    return path;
}

QColor black(double alpha) {
    QColor colour(Qt::black);
    colour.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return colour;
}

QImage softShape(const QRect& area, const QRectF& shape, double radius, const QColor& colour, double sigma,
                 PicturePool& pictures) {
    QImage layer = pictures.image(area.size());
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        // The layer's top-left pixel is canvas pixel `area.topLeft()`, so `shape` stays in canvas
        // coordinates.
        painter.translate(-area.x(), -area.y());
        painter.fillPath(roundedPath(shape, radius), colour);
    }
    // Transparent edges keep the blur from pulling colour in from beyond the layer.
    gaussianBlur(layer, sigma, BlurEdge::transparent, BlurChannels::alphaOnly);
    return layer;
}

}  // namespace lumivid
