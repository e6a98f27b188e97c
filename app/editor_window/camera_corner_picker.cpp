/*
 * Draws a rounded box with one round button at each of its corners. Clicking a dot emits picked(),
 * and setCurrent() fades the gradient onto the chosen dot and off the others. Each CornerDot
 * repaints on every frame of its press and fill animators.
 */
#include "app/editor_window/camera_corner_picker.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/editor_window/model_text.h"
#include "app/polish/animator.h"
#include "app/theme/focus_ring.h"
#include "app/theme/ink.h"
#include "app/theme/press_scale_button.h"

namespace lumivid {

namespace {

constexpr qreal kBoxRadius = 6.0;

std::size_t indexOf(CamCorner corner) { return std::size_t(corner); }

}  // namespace

// One corner's dot: a small circle that shrinks while pressed and fills with the brand
// gradient while it is the chosen corner.
class CornerDot : public QAbstractButton, public FocusOutline {
public:
    explicit CornerDot(QWidget* parent) : QAbstractButton(parent) {
        setFixedSize(int(CameraCornerPicker::dotSize), int(CameraCornerPicker::dotSize));
        setCursor(Qt::PointingHandCursor);
        // A frame only asks for a repaint; paintEvent reads the animators' current values.
        press_.setOnFrame([this] { update(); });
        fill_.setOnFrame([this] { update(); });
        // Pressing animates toward 1 and releasing back to 0. PressScaleStyle turns that value
        // into the drawing scale.
        connect(this, &QAbstractButton::pressed, this,
                [this] { press_.animateTo(1.0, PressScaleStyle::pressAnimation()); });
        connect(this, &QAbstractButton::released, this,
                [this] { press_.animateTo(0.0, PressScaleStyle::pressAnimation()); });
    }

    void setFilled(bool filled) { fill_.setTarget(filled ? 1.0 : 0.0); }
    qreal fill() const { return fill_.value(); }
    Shape focusOutline() const override { return {QRectF(rect()), width() / 2.0}; }

protected:
    bool hitButton(const QPoint& pos) const override {
        // Only the circle takes clicks, not the square around it.
        const QPointF centre = QRectF(rect()).center();
        // Adding 0.5 measures from the pixel's centre. The radius is half the width, which equals
        // the height because the size is fixed square.
        return std::hypot(pos.x() + 0.5 - centre.x(), pos.y() + 0.5 - centre.y()) <= width() / 2.0;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect());
        // Scaling about the centre keeps the dot shrinking in place rather than toward its
        // top-left.
        painter.translate(box.center());
        const qreal scale = PressScaleStyle::scaleFor(press_.value());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        painter.setPen(Qt::NoPen);
        // The plain and gradient circles cross-fade: at fill 0.25 the plain one is drawn at 0.75
        // opacity and the gradient one at 0.25.
        const qreal amount = std::clamp(fill_.value(), 0.0, 1.0);
        painter.setBrush(QColor(255, 255, 255, 31));
        painter.setOpacity(1.0 - amount);
        painter.drawEllipse(box);
        painter.setOpacity(amount);
        painter.setBrush(Ink::gradient(box));
        painter.drawEllipse(box);
        painter.setOpacity(1.0);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Ink::hairlineStrong(), 1.0));
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    Animator press_{0.0};
    Animator fill_{0.0};
};

CameraCornerPicker::CameraCornerPicker(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    for (const CamCorner corner : allCases<CamCorner>()) {
        auto* dot = new CornerDot(this);
        dot->setToolTip(modelText(shortLabel(corner)));
        dot->setAccessibleName(dot->toolTip());
        connect(dot, &QAbstractButton::clicked, this, [this, corner] { emit picked(corner); });
        dots_[indexOf(corner)] = dot;
    }
    dots_[indexOf(current_)]->setFilled(true);
}

void CameraCornerPicker::setCurrent(CamCorner corner) {
    current_ = corner;
    // Every dot gets a target, so the previous choice empties while the new one fills.
    for (const CamCorner each : allCases<CamCorner>()) dots_[indexOf(each)]->setFilled(each == corner);
}

QAbstractButton* CameraCornerPicker::dot(CamCorner corner) const { return dots_[indexOf(corner)]; }

qreal CameraCornerPicker::fill(CamCorner corner) const { return dots_[indexOf(corner)]->fill(); }

QSize CameraCornerPicker::sizeHint() const { return {200, int(boxHeight)}; }

// The narrowest width that keeps the left and right dots apart: two insets plus two dots.
QSize CameraCornerPicker::minimumSizeHint() const { return {int(2 * (inset + dotSize)), int(boxHeight)}; }

void CameraCornerPicker::resizeEvent(QResizeEvent*) {
    // The far dots sit an inset plus a dot in from the right and bottom edges. Were inset 8 and
    // dotSize 14, a width of 200 would put them at x 178.
    const int near = int(inset);
    const int farX = width() - int(inset + dotSize);
    const int farY = height() - int(inset + dotSize);
    dots_[indexOf(CamCorner::topLeft)]->move(near, near);
    dots_[indexOf(CamCorner::topRight)]->move(farX, near);
    dots_[indexOf(CamCorner::bottomLeft)]->move(near, farY);
    dots_[indexOf(CamCorner::bottomRight)]->move(farX, farY);
}

void CameraCornerPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), kBoxRadius, kBoxRadius);
    painter.fillPath(box, Ink::canvas());
    painter.setPen(QPen(Ink::hairlineStrong(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // The border is inset half a pixel so the 1-pixel line lands on whole pixels. Its radius
    // shrinks by the same half pixel to follow the fill's curve.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kBoxRadius - 0.5, kBoxRadius - 0.5);
}

}  // namespace lumivid
