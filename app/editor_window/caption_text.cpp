/*
 * Builds a QLabel that shows its text literally, coloured through the WindowText role of its own
 * palette.
 */
#include "app/editor_window/caption_text.h"

namespace lumivid {

QLabel* captionText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

}  // namespace lumivid
