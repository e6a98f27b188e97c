/*
 * Builds a QLabel that shows its text literally, gives both of its palette's text roles the one
 * colour, and sets it translucent so no background of its own is filled.
 */
#include "app/theme/plain_label.h"

#include <QPalette>

namespace lumivid {

QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

}  // namespace lumivid
