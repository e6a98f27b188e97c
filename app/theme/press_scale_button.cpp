/*
 * Implements a button whose face shrinks while pressed. The pressed and released signals animate
 * the press amount toward 1 or 0, and every frame repaints. paintEvent scales the painter about
 * the centre by scale(), then draws either the owner's face painter or the label with its symbol.
 * sizeHint prefers a face size set by setFaceSize, since the default size is invalid, over the
 * label's measured size.
 */
#include "app/theme/press_scale_button.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

PressScaleButton::PressScaleButton(const QString& text, const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol) {
    setText(text);
    setFocusPolicy(Qt::TabFocus);
    // Without this repaint the scale would change without being drawn.
    press_.setOnFrame([this] { update(); });
    connect(this, &QAbstractButton::pressed, this,
            [this] { press_.animateTo(1.0, PressScaleStyle::pressAnimation()); });
    connect(this, &QAbstractButton::released, this,
            [this] { press_.animateTo(0.0, PressScaleStyle::pressAnimation()); });
}

void PressScaleButton::setFacePainter(FacePainter painter) {
    face_ = std::move(painter);
    update();
}

void PressScaleButton::setFaceSize(const QSize& size) {
    faceSize_ = size;
    updateGeometry();
}

FocusOutline::Shape PressScaleButton::focusOutline() const {
    // The ring circles the largest centred square: a 40×30 button gets a circle of side 30 and
    // radius 15.
    const qreal side = std::min(width(), height());
    QRectF circle(0, 0, side, side);
    circle.moveCenter(QRectF(rect()).center());
    return {circle, side / 2};
}

QSize PressScaleButton::sizeHint() const {
    if (faceSize_.isValid()) {
        return faceSize_;
    }
    // Rounded up so the label is never clipped: a width of 41.2 gives 42.
    const QSizeF size = ButtonLabel{text(), symbol_}.size(Typo::body());
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void PressScaleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const QRectF area(rect());
    const qreal factor = scale();
    painter.translate(area.center());
    painter.scale(factor, factor);
    painter.translate(-area.center());
    if (face_) {
        face_(painter, area);
    } else {
        ButtonLabel{text(), symbol_}.paint(painter, area, Typo::body(), Ink::text());
    }
}

}  // namespace lumivid
