#include "app/polish/shimmer.h"

#include <QPainter>
#include <QPainterPath>

#include "app/polish/reduced_motion.h"

namespace lumivid {

Shimmer::Shimmer(qreal cornerRadius, QWidget* parent) : QWidget(parent), cornerRadius_(cornerRadius) {
    setAttribute(Qt::WA_NoSystemBackground);
    phase_.setOnFrame([this] { update(); });
}

void Shimmer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs even with less motion asked for; the band is then simply not drawn, so turning the
    // setting off mid-sweep shows a band already in step.
    sweep(phase_);
}

void Shimmer::sweep(Animator& phase) {
    phase.jumpTo(-1.0);
    phase.repeatForever(-1.0, 1.5, Animation::linear(cycleSeconds), Animator::Repeat::restart);
}

void Shimmer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    phase_.jumpTo(-1.0);
}

void Shimmer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter, QRectF(rect()), cornerRadius_, phase_.value());
}

void Shimmer::paint(QPainter& painter, const QRectF& area, qreal cornerRadius, qreal phase) {
    painter.save();
    QPainterPath plate;
    plate.addRoundedRect(area, cornerRadius, cornerRadius);
    painter.setClipPath(plate, Qt::IntersectClip);
    QColor base(Qt::white);
    base.setAlphaF(float(plateOpacity));
    painter.fillPath(plate, base);
    if (reducedMotion()) {
        painter.restore();
        return;
    }
    // Measured in widths, so the band follows a resize at once.
    const qreal bandWidth = area.width() / 2;
    const qreal centreX = area.center().x() + phase * area.width();
    const QRectF band(centreX - bandWidth / 2, area.top(), bandWidth, area.height());
    QLinearGradient light(band.topLeft(), band.topRight());
    QColor bright(Qt::white);
    bright.setAlphaF(float(bandOpacity));
    light.setColorAt(0.0, Qt::transparent);
    light.setColorAt(0.5, bright);
    light.setColorAt(1.0, Qt::transparent);
    painter.fillRect(band, light);
    painter.restore();
}

}  // namespace lumivid
