/*
 * Styles a label relative to what it already has: sizes subtract points from its current font, and
 * the secondary look fades its window-text colour.
 */
#include "pivora/view_style.h"

#include <QLabel>
#include <QPalette>

namespace pivora::ViewStyle {

namespace {
void shrink(QLabel* label, double by) {
    QFont font = label->font();
    // A 10 pt label becomes 8 pt as a caption and 9 pt as a callout.
    font.setPointSizeF(font.pointSizeF() - by);
    label->setFont(font);
}
}  // namespace

void caption(QLabel* label) { shrink(label, 2); }

void callout(QLabel* label) { shrink(label, 1); }

void secondary(QLabel* label) {
    QPalette palette = label->palette();
    QColor text = palette.color(QPalette::WindowText);
    // Only the alpha changes, so the hue follows the palette's theme.
    text.setAlphaF(0.62f);
    palette.setColor(QPalette::WindowText, text);
    label->setPalette(palette);
}

void centredWrapping(QLabel* label) {
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
}

}  // namespace pivora::ViewStyle
