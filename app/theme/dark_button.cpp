/*
 * A QAbstractButton that owns a DarkButtonStyle and three animators, and hands all drawing to the
 * style. Pointer enter and leave drive the hover animator, the pressed and released signals drive
 * the press animator, and every animator frame schedules a repaint. paintEvent reads their present
 * values into a State. Size and hit testing come from the same style, so the clickable area
 * matches the drawn rounded shape.
 */
#include "app/theme/dark_button.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace lumivid {

DarkButton::DarkButton(const QString& text, DarkButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style) {
    setText(text);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each frame of an animation only asks for a repaint; the values are read back in paintEvent.
    hover_.setOnFrame([this] { update(); });
    press_.setOnFrame([this] { update(); });
    symbolFace_.setOnFrame([this] { update(); });
    // Press follows the button's own signals, so keyboard activation shrinks it as a click does.
    connect(this, &QAbstractButton::pressed, this,
            [this] { press_.animateTo(1.0, DarkButtonStyle::pressAnimation()); });
    connect(this, &QAbstractButton::released, this,
            [this] { press_.animateTo(0.0, DarkButtonStyle::pressAnimation()); });
}

void DarkButton::setSymbol(const QString& symbol) {
    symbol_ = symbol;
    symbolFace_.setSymbol(symbol);
    // A symbol changes the label's width, so layouts must ask for the size hint again.
    updateGeometry();
    update();
}

QSize DarkButton::sizeHint() const {
    const QSizeF size = style_.sizeFor(label());
    // Rounded up so a fractional label width is never cut off. Example: 68.2 becomes 69.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void DarkButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DarkButtonStyle::State state;
    state.hover = hover_.value();
    state.press = press_.value();
    state.enabled = isEnabled();
    style_.paint(painter, QRectF(rect()), label(), state);
}

void DarkButton::enterEvent(QEnterEvent* event) {
    hover_.animateTo(1.0, DarkButtonStyle::hoverAnimation());
    QAbstractButton::enterEvent(event);
}

void DarkButton::leaveEvent(QEvent* event) {
    hover_.animateTo(0.0, DarkButtonStyle::hoverAnimation());
    QAbstractButton::leaveEvent(event);
}

bool DarkButton::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), style_.cornerRadius(), style_.cornerRadius());
    // The point is tested at its pixel's centre. A click at (0, 0) is tested at (0.5, 0.5),
    // outside the rounded corner, so it misses.
    return shape.contains(QPointF(pos) + QPointF(0.5, 0.5));
}

}  // namespace lumivid
