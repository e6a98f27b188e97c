/*
 * Paints a still picture centred in the widget: a gradient backdrop, a small app window with its
 * shadow, a glowing zoom frame and a pointer arrow. The only moving part is zoom_, an animator
 * from 0 to 1 whose every frame repaints; zoomFrame blends the whole-window rectangle toward the
 * close-up by its value. The first show starts the zoom once, at once or after a scheduled delay
 * whose timer the destructor cancels.
 */
#include "app/welcome/hero_frame.h"

#include <QPainter>
#include <QPainterPath>

#include "app/polish/reduced_motion.h"
#include "app/polish/soft_shadow.h"
#include "app/theme/ink.h"
#include "app/welcome/mini_app.h"
#include "app/welcome/pointer_arrow.h"

namespace lumivid {

namespace {

const QSizeF kBackdrop(300, 176);
const QSizeF kFrameWindow(252, 142);
const QSizeF kFrameCloseUp(110, 62);
const QPointF kFrameCloseUpOffset(50, -26);  // from the centre; y upward is negative here
const QPointF kPointerOffset(70, -16);

QRectF centredRect(const QPointF& centre, const QSizeF& size) {
    return {centre.x() - size.width() / 2, centre.y() - size.height() / 2, size.width(), size.height()};
}

}  // namespace

HeroFrame::HeroFrame(QWidget* parent) : QWidget(parent) {
    // The picture takes no clicks; they reach whatever lies beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    zoom_.setOnFrame([this] { update(); });
}

HeroFrame::~HeroFrame() {
    // Cancels a pending entrance, whose callback captures this, so it cannot run after the widget
    // is gone.
    if (delay_) Clock::animation().cancel(*delay_);
}

void HeroFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The entrance happens on the first show only; hiding and showing again leaves the frame where
    // it already is.
    if (entered_) return;
    entered_ = true;
    if (reducedMotion()) {
        zoomed_ = true;
        zoom_.jumpTo(1.0);
        return;
    }
    delay_ = Clock::animation().schedule(entranceDelayMs, [this] {
        // The id is cleared before zooming, so the destructor no longer cancels a timer that has
        // already fired.
        delay_.reset();
        zoomIn();
    });
}

void HeroFrame::zoomIn() {
    zoomed_ = true;
    zoom_.animateTo(1.0, Animation::spring(0.9, 0.85));
}

QRectF HeroFrame::zoomFrame() const {
    const QPointF centre = QRectF(rect()).center();
    const QRectF whole = centredRect(centre, kFrameWindow);
    const QRectF closeUp = centredRect(centre + kFrameCloseUpOffset, kFrameCloseUp);
    const qreal t = zoom_.value();
    // A straight blend: at t = 0.5 the width lies halfway between 252 and 110, at 181.
    const auto mix = [t](qreal a, qreal b) { return a + (b - a) * t; };
    return {mix(whole.left(), closeUp.left()), mix(whole.top(), closeUp.top()), mix(whole.width(), closeUp.width()),
            mix(whole.height(), closeUp.height())};
}

void HeroFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();

    const QRectF backdrop = centredRect(centre, kBackdrop);
    QPainterPath backdropPath;
    backdropPath.addRoundedRect(backdrop, 12, 12);
    painter.fillPath(backdropPath, Ink::gradient(backdrop));

    const QRectF window = centredRect(centre, kFrameWindow);
    // Built once, as the window's size and shadow never change between paints.
    static const SoftShadow shadow(kFrameWindow, 6, 12, QColor::fromRgbF(0, 0, 0, 0.4f));
    painter.drawImage(window.topLeft() - QPointF(shadow.margin(), shadow.margin()) + QPointF(0, 6), shadow.image());
    painter.save();
    QPainterPath windowPath;
    windowPath.addRoundedRect(window, 6, 6);
    painter.setClipPath(windowPath);
    MiniApp::paint(painter, window);
    painter.restore();

    // The zoom frame: a white line inside its edge with a soft accent glow.
    const QRectF frame = zoomFrame();
    QColor glow = Ink::accent();
    // Three strokes, from wide and faint to narrow and strong, stack into the glow; the white line
    // goes last, on top, at the same half-pen inset.
    for (const auto& [width, alpha] : {std::pair{7.0, 0.12}, std::pair{4.5, 0.22}, std::pair{2.5, 0.4}}) {
        glow.setAlphaF(float(alpha));
        painter.setPen(QPen(glow, width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRect(frame.adjusted(0.75, 0.75, -0.75, -0.75));

    PointerArrow::paint(painter, centre + kPointerOffset, 16);
}

}  // namespace lumivid
