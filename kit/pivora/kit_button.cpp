/*
 * Paints a rounded push button itself instead of through the style. A prominent button gets a
 * diagonal gradient through the brand colours, a fading top highlight and white text. A plain one
 * gets a plate picked by the palette's lightness, with a different fill under the pointer. Enter
 * and leave events track hover_, and every state change calls update() so paintEvent redraws.
 * sizeHint adds sidePadding to both sides of the label's width.
 */
#include "pivora/kit_button.h"

#include <QPainter>
#include <QPainterPath>

#include "pivora/brand_store.h"
#include "pivora/kit_ink.h"

namespace pivora {

namespace {

// The plate of a secondary button on a dark window, and the same plate mirrored for a light one,
// so the button reads as part of the window whichever look the desktop gives it.
struct Plate {
    // fillHover replaces fill while the pointer is over the button. The border and text colours
    // carry alpha, so they blend with whatever lies beneath.
    QColor fill;
    QColor fillHover;
    QColor border;
    QColor text;
};

Plate plateFor(const QPalette& palette) {
    if (KitInk::isDark(palette)) {
        // A border alpha of 33 out of 255 is about 13 % white; a text alpha of 237 is about 93 %.
        return {QColor(0x1E, 0x1A, 0x2B), QColor(0x27, 0x22, 0x38), QColor(255, 255, 255, 33),
                QColor(255, 255, 255, 237)};
    }
    return {QColor(255, 255, 255), QColor(0xF2, 0xF1, 0xF6), QColor(0, 0, 0, 33), QColor(0, 0, 0, 217)};
}

}  // namespace

KitButton::KitButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFont(labelFont());
}

void KitButton::setProminent(bool prominent) {
    // An unchanged value returns early, so no repaint is scheduled.
    if (prominent_ == prominent) return;
    prominent_ = prominent;
    update();
}

QFont KitButton::labelFont() const {
    QFont font = QPushButton::font();
    // 12.5 device-independent pixels, as the application's button labels.
    font.setPointSizeF(12.5 * 72.0 / logicalDpiY());
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize KitButton::sizeHint() const {
    // text() returns a copy, so replace() leaves the label alone. "Save && Quit" is measured as
    // "Save & Quit", the way it is drawn.
    const int textWidth = fontMetrics().horizontalAdvance(text().replace(QStringLiteral("&&"), QStringLiteral("&")));
    return {textWidth + 2 * sidePadding, buttonHeight};
}

void KitButton::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QPushButton::enterEvent(event);
}

void KitButton::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QPushButton::leaveEvent(event);
}

void KitButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity covers everything painted afterwards, text included.
    if (!isEnabled()) painter.setOpacity(0.4);
    const QRectF full(rect());
    if (isDown()) {
        // Shrinks about its centre while pressed.
        painter.translate(full.center());
        painter.scale(0.97, 0.97);
        painter.translate(-full.center());
    }
    // Insetting by half a pixel keeps the 1-pixel stroke wholly inside the widget instead of half
    // clipped at its edge.
    const QRectF box = full.adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, cornerRadius, cornerRadius);
    QColor textColor;
    if (prominent_) {
        const QList<QColor>& brand = BrandStore::colors();
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        for (int k = 0; k < brand.size(); ++k)
            fill.setColorAt(brand.size() > 1 ? qreal(k) / (brand.size() - 1) : 0, brand[k]);
        // save/restore confines the pressed 0.85 dimming to the fill, so the highlight and the
        // text keep the button's own opacity.
        painter.save();
        if (isDown()) painter.setOpacity(painter.opacity() * 0.85);
        painter.fillPath(shape, fill);
        painter.restore();
        // The top edge catches the light and fades out by the middle.
        QLinearGradient glow(box.topLeft(), QPointF(box.left(), box.center().y()));
        glow.setColorAt(0, QColor(255, 255, 255, 71));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        painter.strokePath(shape, QPen(QBrush(glow), 1.0));
        textColor = Qt::white;
    } else {
        const Plate plate = plateFor(palette());
        painter.fillPath(shape, hover_ ? plate.fillHover : plate.fill);
        painter.strokePath(shape, QPen(plate.border, 1.0));
        textColor = plate.text;
    }
    painter.setFont(font());
    painter.setPen(textColor);
    // The text is drawn in the full rect but through the pressed transform, so it shrinks with the
    // plate.
    painter.drawText(full, Qt::AlignCenter | Qt::TextShowMnemonic, text());
}

}  // namespace pivora
