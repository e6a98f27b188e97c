/*
 * Draws a one-line caption in capitals with extra letter spacing. Size and painting both go
 * through shownText and the static font, so the measured width always matches the drawn text.
 */
#include "app/theme/tracked_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/theme/typo.h"

namespace lumivid {

TrackedLabel::TrackedLabel(const QString& text, const QColor& color, QWidget* parent)
    : QWidget(parent), text_(text), color_(color) {
    // Fixed vertically, because sizeHint's height is the font's line height and nothing should
    // stretch it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void TrackedLabel::setText(const QString& text) {
    text_ = text;
    // updateGeometry makes the layout ask sizeHint again, whose width follows the new text; update
    // alone would only repaint at the old size.
    updateGeometry();
    update();
}

QString TrackedLabel::shownText() const {
    // Qt's case mapping is the full, locale-independent one ("ß" becomes "SS").
    return text_.toUpper();
}

QFont TrackedLabel::font() {
    QFont font = Typo::label();
    font.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    return font;
}

QSize TrackedLabel::sizeHint() const {
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(shownText()))), int(std::ceil(metrics.height()))};
}

void TrackedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(font());
    painter.setPen(color_);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, shownText());
}

}  // namespace lumivid
