/*
 * Draws its widget's picture scaled about its centre and with reduced opacity. Both setters clamp
 * to 0…1 and repaint only on a change. draw skips fully transparent frames and passes the source
 * through untouched at full scale and opacity.
 */
#include "app/theme/scale_fade_effect.h"

#include <QPainter>

#include <algorithm>

namespace lumivid {

ScaleFadeEffect::ScaleFadeEffect(QObject* parent) : QGraphicsEffect(parent) {}

void ScaleFadeEffect::setOpacity(qreal opacity) {
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

void ScaleFadeEffect::setScale(qreal scale) {
    scale = std::clamp(scale, 0.0, 1.0);
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void ScaleFadeEffect::draw(QPainter* painter) {
    if (opacity_ <= 0.0) return;
    if (scale_ >= 1.0 && opacity_ >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // With logical coordinates and no padding, the picture covers the widget's own rectangle;
    // offset places it, and the centre comes from its device-independent size.
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    const QSizeF size = picture.deviceIndependentSize();
    const QPointF centre = QPointF(offset) + QPointF(size.width() / 2, size.height() / 2);
    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, picture);
    painter->restore();
}

}  // namespace lumivid
