#include "app/theme/push_button_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/theme/control_ink.h"
#include "app/theme/dark_button_style.h"

namespace lumivid {

void PushButtonLook::paintPlate(QPainter& painter, const QStyleOptionButton& button) {
    const ControlInk ink = ControlInk::of(button.palette);
    const bool enabled = button.state & QStyle::State_Enabled;
    const bool pressed = enabled && (button.state & (QStyle::State_Sunken | QStyle::State_On));
    const bool hovered = enabled && (button.state & QStyle::State_MouseOver);
    const qreal radius = DarkButtonStyle{}.cornerRadius();
    QRectF box(button.rect);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled) painter.setOpacity(DarkButtonStyle::disabledOpacity);
    if (pressed) {
        // Sinks a little about its centre while pressed, as the application's own buttons do.
        const QPointF centre = box.center();
        box.setSize(box.size() * DarkButtonStyle::pressedScale);
        box.moveCenter(centre);
    }
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, hovered || pressed ? ink.fieldHover : ink.field);
    // The edge lies inside the plate, as a field's does.
    QPainterPath edge;
    edge.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    // The keyboard's focus shows as the application's ring around the button (FocusRing).
    painter.strokePath(edge, QPen(ink.border, 1));
    painter.restore();
}

void PushButtonLook::paintLabel(QPainter& painter, const QStyleOptionButton& button) {
    const ControlInk ink = ControlInk::of(button.palette);
    painter.save();
    if (!(button.state & QStyle::State_Enabled)) painter.setOpacity(DarkButtonStyle::disabledOpacity);
    painter.setPen(ink.text);
    painter.drawText(button.rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, button.text);
    painter.restore();
}

}  // namespace lumivid
