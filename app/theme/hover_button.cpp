/*
 * A borderless QAbstractButton that hands measuring and painting to its HoverButtonStyle, passing
 * it the label, font, animated hover amount and pressed state. Enter and leave events drive the
 * hover animator, whose frame callback repaints, while press and release repaint directly.
 */
#include "app/theme/hover_button.h"

#include <QPainter>

#include <cmath>

#include "app/theme/typo.h"

namespace lumivid {

HoverButton::HoverButton(const QString& text, const QString& symbol, HoverButtonStyle style, QWidget* parent)
    : QAbstractButton(parent), style_(style), symbol_(symbol), font_(Typo::body()) {
    setText(text);
    // Falls back to the symbol when there is no text, so an icon-only button still has an
    // accessible name.
    setAccessibleName(text.isEmpty() ? symbol : text);
    // Reached by Tab, but a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each animator frame repaints, so the plate and label colour follow the hover value.
    hover_.setOnFrame([this] { update(); });
    // The plate darkens at once on press; only the hover change is animated.
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void HoverButton::setLabelFont(const QFont& font) {
    font_ = font;
    // The size hint depends on the font, so the layout must ask again.
    updateGeometry();
    update();
}

QSize HoverButton::sizeHint() const {
    const QSizeF size = style_.sizeFor(label(), font_);
    // Rounded up so the label is never clipped: 43.2 becomes 44.
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void HoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled()) {
        // Dims the whole drawing, plate and label alike, while the hover effect still applies.
        painter.setOpacity(0.4);
    }
    style_.paint(painter, QRectF(rect()), label(), font_, hover_.value(), isDown());
}

void HoverButton::enterEvent(QEnterEvent* event) {
    hover_.animateTo(1.0, HoverButtonStyle::hoverAnimation());
    QAbstractButton::enterEvent(event);
}

void HoverButton::leaveEvent(QEvent* event) {
    hover_.animateTo(0.0, HoverButtonStyle::hoverAnimation());
    QAbstractButton::leaveEvent(event);
}

}  // namespace lumivid
