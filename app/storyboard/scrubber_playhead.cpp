/*
 * Builds the playhead's picture once for a given height and pixel density, then stamps it wherever
 * it is asked. shape gives the outline in points. sprite fills that outline in translucent black
 * on a transparent image, blurs it into a shadow, paints the outline white on top, and keeps the
 * result until the height or density changes. draw and area use the same offset from the centre,
 * so the rectangle area reports covers exactly what draw paints.
 */
#include "app/storyboard/scrubber_playhead.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "core/render/gaussian_blur.h"

namespace lumivid {

namespace {

constexpr double kLineWidth = 1.5;
// The head sits under the ruler's time labels, its point on the track's top edge, so the
// label it stands on stays readable; the line runs down from it.
constexpr double kHeadTop = 10;
// The line starts 2 points below the arrow's top, so its upper end is hidden under the arrow.
constexpr double kLineTop = kHeadTop + 2;
constexpr double kHeadWidth = 9;
constexpr double kHeadHeight = 6;
constexpr double kShadowSigma = 1.5;
constexpr double kShadowOpacity = 0.5;
// Room around the shape for its shadow to fade out.
constexpr double kMargin = 4;

QPainterPath shape(double height) {
    QPainterPath path;
    path.addRect(QRectF((ScrubberPlayhead::width - kLineWidth) / 2, kLineTop, kLineWidth, height - kLineTop));
    const double left = (ScrubberPlayhead::width - kHeadWidth) / 2;
    QPolygonF head;
    head << QPointF(left, kHeadTop) << QPointF(left + kHeadWidth, kHeadTop)
         << QPointF(left + kHeadWidth / 2, kHeadTop + kHeadHeight);
    path.addPolygon(head);
    path.closeSubpath();
    // The line and the arrow overlap; winding fill paints the overlap too, where odd-even filling
    // would leave a hole.
    path.setFillRule(Qt::WindingFill);
    return path;
}

}  // namespace

QRectF ScrubberPlayhead::area(double x, double height) {
    // Example: x 100 and height 34 give a box from x 91, 18 wide, and from y -4, 42 high.
    return {x - width / 2 - kMargin, -kMargin, width + 2 * kMargin, height + 2 * kMargin};
}

const QImage& ScrubberPlayhead::sprite(double height, qreal dpr) {
    // The cached sprite is reused as long as neither the height nor the density has changed.
    if (height == spriteHeight_ && dpr == spriteDpr_) return sprite_;
    const QSizeF logical(width + 2 * kMargin, height + 2 * kMargin);
    // Rounded up so a fractional density does not clip the shadow's edge: 18 points at density 1.5
    // give 27 pixels.
    const QSize pixels(int(std::ceil(logical.width() * dpr)), int(std::ceil(logical.height() * dpr)));
    const QPainterPath path = shape(height);

    QImage shadow(pixels, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(kMargin, kMargin);
        p.fillPath(path, QColor(0, 0, 0, int(std::lround(255 * kShadowOpacity))));
    }
    // The sigma is scaled by the density so the shadow spreads the same distance in points on
    // every screen.
    gaussianBlur(shadow, kShadowSigma * dpr, BlurEdge::transparent, BlurChannels::alphaOnly);

    // The sprite starts as the blurred shadow and the white shape goes over it, so the shadow
    // shows only around the shape's edges.
    sprite_ = shadow;
    {
        QPainter p(&sprite_);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        p.translate(kMargin, kMargin);
        p.fillPath(path, Qt::white);
    }
    // Without this ratio, drawImage would draw the picture at its pixel size rather than its size
    // in points.
    sprite_.setDevicePixelRatio(dpr);
    spriteHeight_ = height;
    spriteDpr_ = dpr;
    return sprite_;
}

void ScrubberPlayhead::draw(QPainter& painter, double x, double height) {
    const QImage& image = sprite(height, painter.device()->devicePixelRatioF());
    painter.drawImage(QPointF(x - width / 2 - kMargin, -kMargin), image);
}

}  // namespace lumivid
