/*
 * Puts a NumericTextTransition in a widget. setText starts a rolling change, showText jumps
 * straight to a text, and every frame of the transition repaints. The size asked for covers both
 * the arriving text and the leaving one, so a figure that gets shorter keeps its room while it
 * rolls. When the change stops, the frame callback asks for layout again.
 */
#include "app/theme/numeric_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>


namespace lumivid {

NumericText::NumericText(const QString& text, QWidget* parent)
    : QWidget(parent), transition_(text) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    transition_.setOnFrame([this] {
        update();
        // While a change runs, sizeHint still counts the longer old text. Once the change has
        // stopped, leavingText is the new text, so the hint can shrink.
        if (roomAfterChange_ && !transition_.isChanging()) {
            roomAfterChange_ = false;
            updateGeometry();
        }
    });
}

void NumericText::setText(const QString& text, Count count) {
    if (text == transition_.text()) return;
    const bool widthChanges = text.size() != transition_.text().size();
    transition_.setText(text, count);
    if (widthChanges) {
        roomAfterChange_ = true;
        updateGeometry();
    }
    update();
}

void NumericText::showText(const QString& text) {
    const bool widthChanges = text.size() != transition_.text().size();
    transition_.showText(text);
    if (widthChanges) updateGeometry();
    update();
}

void NumericText::setColor(const QColor& color) {
    color_ = color;
    update();
}

void NumericText::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

// An invalid colour means none was set, so the palette's window text colour is used.
QColor NumericText::color() const { return color_.isValid() ? color_ : palette().color(QPalette::WindowText); }

QSize NumericText::sizeHint() const {
    const qreal width = std::max(NumericTextTransition::width(text(), font()),
                                 NumericTextTransition::width(transition_.leavingText(), font()));
    return {int(std::ceil(width)), int(std::ceil(QFontMetricsF(font()).height()))};
}

void NumericText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    transition_.paint(painter, rect(), alignment_, font(), color());
}

void NumericText::changeEvent(QEvent* event) {
    // A new font changes every character's advance, so the width asked for changes too.
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

}  // namespace lumivid
