#include "pivora/kit_spinner.h"

#include <QPainter>

#include <cmath>

#include "pivora/kit_ink.h"
#include "pivora/motion_preference.h"

namespace pivora {

namespace {

// The arc's length, in degrees, and the frame interval of its turning.
constexpr int kArcDegrees = 100;
constexpr int kFrameMs = 16;

}  // namespace

KitSpinner::KitSpinner(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 0);
    setTextVisible(false);
    setFixedSize(side, side);
    ticks_.setInterval(kFrameMs);
    connect(&ticks_, &QTimer::timeout, this, &KitSpinner::tick);
}

void KitSpinner::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    if (MotionPreference::reduced()) return;
    turning_.start();
    ticks_.start();
}

void KitSpinner::hideEvent(QHideEvent* event) {
    ticks_.stop();
    QProgressBar::hideEvent(event);
}

void KitSpinner::tick() {
    // Less motion asked for while it turns: it stops where it is.
    if (MotionPreference::reduced()) {
        ticks_.stop();
        return;
    }
    // From the time, not the count of ticks, so a busy event loop slows nothing down.
    angle_ = std::fmod(qreal(turning_.elapsed()) * 360.0 / turnMs, 360.0);
    update();
}

void KitSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal inset = ringWidth / 2 + 0.5;
    const QRectF ring = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    painter.setPen(QPen(KitInk::track(palette()), ringWidth));
    painter.drawEllipse(ring);
    painter.setPen(QPen(KitInk::accent(palette()), ringWidth, Qt::SolidLine, Qt::RoundCap));
    // Qt counts angles anticlockwise from three o'clock in sixteenths of a degree; the arc starts
    // at twelve o'clock and turns clockwise.
    painter.drawArc(ring, int((90 - angle_) * 16), -kArcDegrees * 16);
}

}  // namespace pivora
