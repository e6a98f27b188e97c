#include "app/storyboard/hatch.h"

#include <QPainter>

#include <map>
#include <tuple>

namespace lumivid {

QPainterPath Hatch::path(const QRectF& rect) {
    const qreal w = rect.width();
    const qreal h = rect.height();
    QPainterPath stripes;
    if (!(w > 0) || !(h > 0)) return stripes;
    stripes.setFillRule(Qt::WindingFill);
    // Starting one height to the left stripes the left part too, where stripes enter through
    // the left edge rather than the bottom one.
    for (qreal x = -h; x < w; x += pitch) {
        QPolygonF figure;
        figure << QPointF(x, h) << QPointF(x + h, 0) << QPointF(x + h + stripeWidth, 0) << QPointF(x + stripeWidth, h);
        stripes.addPolygon(figure);
        stripes.closeSubpath();
    }
    QPainterPath bounds;
    bounds.setFillRule(Qt::WindingFill);
    bounds.addRect(QRectF(0, 0, w, h));
    return stripes.intersected(bounds);
}

QPixmap Hatch::filled(const QSize& size, const QColor& color, qreal pixelRatio) {
    using Key = std::tuple<int, int, QRgb, int>;
    static std::map<Key, QPixmap> cache;
    const Key key{size.width(), size.height(), color.rgba(), int(pixelRatio * 100)};
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    // A reel's cards share one size; a handful of sizes covers resizes and screens of two scales.
    if (cache.size() > 8) cache.clear();
    QPixmap pixmap(size * pixelRatio);
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    if (!size.isEmpty()) {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(path(QRectF(QPointF(0, 0), QSizeF(size))), color);
    }
    return cache.emplace(key, pixmap).first->second;
}

}  // namespace lumivid
