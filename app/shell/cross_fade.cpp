/*
 * Paints the cross-fade layer. start() covers the parent, raises and shows the layer, and animates
 * progress from 0 to 1. Each animator frame repaints the layer; once the animator stops, the layer
 * hides and drops both pictures. Painting fills the canvas colour, then draws the outgoing picture
 * at opacity 1−t and the incoming one at t, each scaled about the centre.
 */
#include "app/shell/cross_fade.h"

#include <QPainter>

#include <algorithm>

#include "app/theme/ink.h"

namespace lumivid {

namespace {

// A null picture or a zero opacity draws nothing.
void drawScaled(QPainter& painter, const QRectF& area, const QPixmap& picture, qreal scale, qreal opacity) {
    if (picture.isNull() || opacity <= 0.0) return;
    painter.save();
    painter.setOpacity(opacity);
    const QPointF centre = area.center();
    painter.translate(centre);
    painter.scale(scale, scale);
    // Translate, scale, translate back: this scales about the centre, not the top-left corner.
    painter.translate(-centre);
    painter.drawPixmap(area, picture, QRectF(picture.rect()));
    painter.restore();
}

}  // namespace

CrossFade::CrossFade(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    progress_.setOnFrame([this] { frame(); });
}

void CrossFade::start(Side from, Side to, const Animation& animation) {
    from_ = std::move(from);
    to_ = std::move(to);
    animation_ = animation;
    setGeometry(parentWidget()->rect());
    raise();
    show();
    // Jumping to 0 first makes each fade start from the outgoing side, even when a previous fade
    // stopped midway.
    progress_.jumpTo(0.0);
    progress_.animateTo(1.0, animation);
    update();
}

void CrossFade::frame() {
    if (!progress_.isRunning()) {
        hide();
        from_ = {};
        to_ = {};
        return;
    }
    update();
}

void CrossFade::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(rect(), Ink::canvas());
    const qreal t = std::clamp(progress_.value(), 0.0, 1.0);
    const qreal s = progress_.value();  // a spring may carry the scale a little past rest
    // For example, with both scales 0.95 and s 0.5, both pictures draw at 0.975, each at opacity
    // 0.5.
    drawScaled(painter, rect(), from_.picture, 1.0 + (from_.scale - 1.0) * s, 1.0 - t);
    drawScaled(painter, rect(), to_.picture, to_.scale + (1.0 - to_.scale) * s, t);
}

}  // namespace lumivid
