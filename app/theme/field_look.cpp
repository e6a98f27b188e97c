/*
 * Paints the pieces that field-like controls share with a QPainter. Each call saves and restores
 * the painter, so the caller's pen, opacity and render hints are left as they were. Colours come
 * from the ControlInk passed in. Hover and focus change the look only while the field is enabled.
 */
#include "app/theme/field_look.h"

#include <QPainter>
#include <QPainterPath>

#include "app/theme/dark_button_style.h"
#include "app/theme/radius.h"

namespace lumivid {

void FieldLook::paintField(QPainter& painter, const QRectF& rect, const ControlInk& ink, const State& state) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A field that cannot be used keeps its look, faded as a disabled button is.
    if (!state.enabled) painter.setOpacity(DarkButtonStyle::disabledOpacity);
    QPainterPath shape;
    shape.addRoundedRect(rect, Radius::control, Radius::control);
    // Hover is ignored on a disabled field, so a faded field never brightens under the pointer.
    painter.fillPath(shape, state.hover && state.enabled ? ink.fieldHover : ink.field);
    // The outline lies inside the edge.
    QPainterPath edge;
    // A 1-wide pen centred on a path inset by 0.5 covers exactly the outermost pixel ring of
    // `rect`. The radius shrinks by the same 0.5, so the outline's corners follow the fill's.
    edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), Radius::control - 0.5, Radius::control - 0.5);
    painter.strokePath(edge, QPen(state.focus && state.enabled ? ink.focus : ink.border, 1));
    painter.restore();
}

void FieldLook::paintChevron(QPainter& painter, QPointF centre, qreal size, Chevron direction, const QColor& colour) {
    // The arms span `size` across and `depth` either side of the centre. For example, a size of 8
    // gives a mark 8 wide and 4 deep (from −2 to +2). The right-pointing chevron swaps the two
    // axes.
    const qreal half = size / 2;
    const qreal depth = size / 4;
    QPainterPath path;
    switch (direction) {
        case Chevron::down:
            path.moveTo(centre + QPointF(-half, -depth));
            path.lineTo(centre + QPointF(0, depth));
            path.lineTo(centre + QPointF(half, -depth));
            break;
        case Chevron::up:
            path.moveTo(centre + QPointF(-half, depth));
            path.lineTo(centre + QPointF(0, -depth));
            path.lineTo(centre + QPointF(half, depth));
            break;
        case Chevron::right:
            path.moveTo(centre + QPointF(-depth, -half));
            path.lineTo(centre + QPointF(depth, 0));
            path.lineTo(centre + QPointF(-depth, half));
            break;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Round caps and joins keep the 1.5-wide arms and their tip soft at small sizes.
    painter.strokePath(path, QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.restore();
}

void FieldLook::paintHandle(QPainter& painter, const QRectF& rect, const ControlInk& ink, bool active) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half the shorter side gives fully rounded ends. For example, a 6×40 rect gets a radius of 3,
    // which makes a vertical capsule.
    const qreal radius = std::min(rect.width(), rect.height()) / 2;
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, active ? ink.handleActive : ink.handle);
    painter.restore();
}

}  // namespace lumivid
