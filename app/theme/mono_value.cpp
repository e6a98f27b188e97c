/*
 * Draws one line of text in the mono font design, medium weight, at a fixed size and colour, and
 * asks for exactly the room that text takes.
 */
#include "app/theme/mono_value.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/theme/fonts.h"

namespace lumivid {

MonoValue::MonoValue(const QString& text, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), size_(size), color_(color) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void MonoValue::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    // Only a change in length asks for new room; a text of the same length is taken to keep the
    // same width.
    const bool widthChanges = text.size() != text_.size();
    text_ = text;
    if (widthChanges) {
        updateGeometry();
    }
    update();
}

void MonoValue::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QFont MonoValue::font() const { return Fonts::font(FontDesign::mono, size_, QFont::Medium); }

QSize MonoValue::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Both sides are rounded up, so the widget is never a fraction narrower or shorter than the
    // text it draws.
    return {int(std::ceil(metrics.horizontalAdvance(text_))), int(std::ceil(metrics.height()))};
}

void MonoValue::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    painter.drawText(rect(), int(alignment_), text_);
}

}  // namespace lumivid
