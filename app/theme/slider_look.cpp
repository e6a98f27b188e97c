/*
 * Geometry and painting for a hand-drawn slider. knobRect maps the slider's position onto the
 * length left once the knob's diameter is taken off. paint builds the track from the same rect, so
 * the track's ends line up with the knob's centre at either extreme. paint then draws the groove,
 * the accent fill up to the knob, the knob's shadow, the knob and, with keyboard focus, its ring,
 * all inside one save/restore so the caller's painter comes back unchanged.
 */
#include "app/theme/slider_look.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionSlider>

#include "app/theme/control_ink.h"
#include "app/theme/dark_button_style.h"

namespace lumivid {

QRect SliderLook::knobRect(const QStyleOptionSlider& slider) {
    const QRect& r = slider.rect;
    const bool horizontal = slider.orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // The span is the length less the knob, so the knob never runs past either end: on a 100 px
    // wide slider from 0 to 100 at 50, the span is 88, at is 44 and the knob's centre lands at 50.
    const int at = QStyle::sliderPositionFromValue(slider.minimum, slider.maximum, slider.sliderPosition,
                                                   length - knobDiameter, slider.upsideDown);
    // A right-to-left slider comes with its range already turned round (upside down).
    return horizontal ? QRect(r.left() + at, r.top() + (r.height() - knobDiameter) / 2, knobDiameter, knobDiameter)
                      : QRect(r.left() + (r.width() - knobDiameter) / 2, r.top() + at, knobDiameter, knobDiameter);
}

void SliderLook::paint(QPainter& painter, const QStyleOptionSlider& slider) {
    const ControlInk ink = ControlInk::of(slider.palette);
    const bool horizontal = slider.orientation == Qt::Horizontal;
    const QRectF r(slider.rect);
    const QRectF knob(knobRect(slider));
    const qreal half = knobDiameter / 2.0;
    // Inset by half a knob at each end, so the track runs between the two extremes of the knob's
    // centre.
    const QRectF track =
        horizontal ? QRectF(r.left() + half, r.center().y() - trackHeight / 2.0, r.width() - knobDiameter, trackHeight)
                   : QRectF(r.center().x() - trackHeight / 2.0, r.top() + half, trackHeight, r.height() - knobDiameter);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!(slider.state & QStyle::State_Enabled)) painter.setOpacity(DarkButtonStyle::disabledOpacity);
    const qreal radius = trackHeight / 2.0;
    QPainterPath groove;
    groove.addRoundedRect(track, radius, radius);
    painter.fillPath(groove, ink.border);
    // The accent runs from where the range starts (the far end when upside down) to the knob.
    QRectF filled = track;
    if (horizontal && slider.upsideDown) filled.setLeft(knob.center().x());
    if (horizontal && !slider.upsideDown) filled.setRight(knob.center().x());
    if (!horizontal && slider.upsideDown) filled.setTop(knob.center().y());
    if (!horizontal && !slider.upsideDown) filled.setBottom(knob.center().y());
    QPainterPath accent;
    accent.addRoundedRect(filled, radius, radius);
    painter.fillPath(accent, slider.palette.color(QPalette::Highlight));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    // The shadow is the knob moved half a pixel down and grown half a pixel all round, drawn first
    // so the knob covers all but its lower rim.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    const bool pressed = (slider.activeSubControls & QStyle::SC_SliderHandle) && (slider.state & QStyle::State_Sunken);
    painter.setBrush(pressed ? QColor(0xEC, 0xEB, 0xF2) : QColor(Qt::white));
    painter.drawEllipse(knob);
    if ((slider.state & QStyle::State_HasFocus) && (slider.state & QStyle::State_KeyboardFocusChange)) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ink.focus, 1.5));
        // The ring sits 2 px outside the knob, so with its 1.5 px pen it spans about 17.5 px,
        // inside the 18 px thickness.
        painter.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
    painter.restore();
}

}  // namespace lumivid
