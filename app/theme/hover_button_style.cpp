/*
 * Measures and paints a HoverButtonStyle. The size is the label's size plus padding on every side,
 * rounded up. Painting fills a rounded white plate whose alpha comes from plateOpacity(), then
 * draws the label in a colour blended from text2 to text by the hover amount.
 */
#include "app/theme/hover_button_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/theme/ink.h"

namespace lumivid {

QSizeF HoverButtonStyle::sizeFor(const ButtonLabel& label, const QFont& font) const {
    const QSizeF inner = label.size(font);
    return {std::ceil(inner.width() + 2 * padding), std::ceil(inner.height() + 2 * padding)};
}

qreal HoverButtonStyle::plateOpacity(qreal hover, bool pressed) const {
    // Example: hover 0.5 unpressed gives 0.06 × 0.5 = 0.03, and pressed gives 0.12 whatever the
    // hover. Hover values outside 0…1 are clamped.
    return pressed ? pressedPlate : hoverPlate * std::clamp(hover, 0.0, 1.0);
}

void HoverButtonStyle::paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font,
                             qreal hover, bool pressed) const {
    // Saved and restored so the render hints do not leak into the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QColor plate(Qt::white);
    plate.setAlphaF(float(plateOpacity(hover, pressed)));
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    painter.fillPath(shape, plate);

    const qreal t = std::clamp(hover, 0.0, 1.0);
    const QColor& dim = Ink::text2();
    const QColor& bright = Ink::text();
    // Linear blend per channel, alpha included: t = 0 gives text2 (alpha 0.6), t = 1 gives text
    // (alpha 0.93), and t = 0.5 gives alpha 0.765.
    const QColor color = QColor::fromRgbF(float(dim.redF() + (bright.redF() - dim.redF()) * t),
                                          float(dim.greenF() + (bright.greenF() - dim.greenF()) * t),
                                          float(dim.blueF() + (bright.blueF() - dim.blueF()) * t),
                                          float(dim.alphaF() + (bright.alphaF() - dim.alphaF()) * t));
    // The label is drawn inside the same padding that sizeFor() adds.
    label.paint(painter, rect.adjusted(padding, padding, -padding, -padding), font, color);
    painter.restore();
}

}  // namespace lumivid
