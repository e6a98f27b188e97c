#pragma once

#include <QFont>
#include <QRectF>

#include "app/polish/animation.h"
#include "app/theme/button_label.h"

class QPainter;

namespace lumivid {

// Quiet icon and text buttons on dark bars: the label brightens and a faint plate shows under
// the pointer; the plate darkens while pressed.
struct HoverButtonStyle {
    qreal cornerRadius = 6.0;
    qreal padding = 6.0;

    static constexpr qreal hoverPlate = 0.06;
    static constexpr qreal pressedPlate = 0.12;

    QSizeF sizeFor(const ButtonLabel& label, const QFont& font) const;
    // `hover` runs 0…1; pressing shows the darker plate at once, whatever the hover.
    qreal plateOpacity(qreal hover, bool pressed) const;
    void paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const QFont& font, qreal hover,
               bool pressed) const;

    static Animation hoverAnimation() { return Animation::easeOut(0.12); }
};

}  // namespace lumivid
