/*
 * Works out every measure and colour of a DarkButtonStyle from its kind and size, and paints one
 * frame of a button from a State. Each colour getter and paint() first asks dropsColour: a
 * disabled primary button is answered by a secondary style of the same size. paint() scales about
 * the centre by the press amount, fills the shape, draws the label inside the side padding, then
 * strokes the border and the top glow inset by half a pixel.
 */
#include "app/theme/dark_button_style.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/theme/colour_mix.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/radius.h"

namespace lumivid {

namespace {

QColor whiteAt(qreal alpha) { return withAlpha(Qt::white, alpha); }

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

QFont DarkButtonStyle::font() const {
    // Small buttons take 11.5-point text, regular ones 12.5; quiet buttons are set a weight
    // lighter.
    const qreal textSize = size == Size::small ? 11.5 : 12.5;
    return Fonts::font(FontDesign::text, textSize, kind == Kind::quiet ? QFont::Medium : QFont::DemiBold);
}

qreal DarkButtonStyle::height() const { return size == Size::small ? 24.0 : 30.0; }

qreal DarkButtonStyle::sidePadding() const { return size == Size::small ? 10.0 : 14.0; }

qreal DarkButtonStyle::cornerRadius() const { return Radius::control + 1.0; }

QSizeF DarkButtonStyle::sizeFor(const ButtonLabel& label) const {
    // Padding goes on both sides and the width is rounded up. Example: a regular label 40.3 wide
    // gives ceil(40.3 + 28) = 69 by 30.
    return {std::ceil(label.size(font()).width() + 2 * sidePadding()), height()};
}

bool DarkButtonStyle::dropsColour(const State& state) const { return kind == Kind::primary && !state.enabled; }

QColor DarkButtonStyle::textColor(const State& state) const {
    if (dropsColour(state)) return DarkButtonStyle{Kind::secondary, size}.textColor(state);
    switch (kind) {
        case Kind::primary:
        case Kind::record: return Qt::white;
        case Kind::secondary: return Ink::text();
        // mix clamps the hover amount, so a spring's overshoot never pushes the text past full
        // brightness.
        case Kind::quiet: return mix(Ink::text2(), Ink::text(), state.hover);
        case Kind::danger: return Ink::cut();
    }
    // Reached only if `kind` holds a value outside the enum.
    return Ink::text();
}

QColor DarkButtonStyle::fillColor(const State& state) const {
    if (dropsColour(state)) return DarkButtonStyle{Kind::secondary, size}.fillColor(state);
    switch (kind) {
        case Kind::primary: return Qt::transparent;
        case Kind::secondary: return mix(Ink::raised(), Ink::raisedHover(), state.hover);
        case Kind::quiet:
        // White at up to 6 %, invisible at rest.
        case Kind::danger: return whiteAt(0.06 * std::clamp(state.hover, 0.0, 1.0));
        // Alpha runs from 0.92 at rest to 1.0 under the pointer.
        case Kind::record: return withAlpha(Ink::tally(), 0.92 + 0.08 * std::clamp(state.hover, 0.0, 1.0));
    }
    return Qt::transparent;
}

QColor DarkButtonStyle::borderColor(const State& state) const {
    if (dropsColour(state)) return DarkButtonStyle{Kind::secondary, size}.borderColor(state);
    switch (kind) {
        case Kind::secondary: return Ink::hairlineStrong();
        // A cut-coloured outline fades in to 40 % with hover.
        case Kind::danger: return withAlpha(Ink::cut(), 0.4 * std::clamp(state.hover, 0.0, 1.0));
        case Kind::primary:
        case Kind::quiet:
        case Kind::record: break;
    }
    return Qt::transparent;
}

bool DarkButtonStyle::hasTopHighlight() const { return kind == Kind::primary || kind == Kind::record; }

void DarkButtonStyle::paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const State& state) const {
    if (dropsColour(state)) {
        DarkButtonStyle{Kind::secondary, size}.paint(painter, rect, label, state);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!state.enabled) {
        // Multiplied, not set, so the fade composes with any opacity the caller's painter already
        // has.
        painter.setOpacity(painter.opacity() * disabledOpacity);
    }
    // Press 1 gives 0.97 and press 0.5 gives 0.985. The press amount is not clamped here, so a
    // spring past 1 shrinks the button below 0.97.
    const qreal scale = 1.0 - (1.0 - pressedScale) * state.press;
    // Moving the centre to the origin before scaling keeps the button shrinking about its centre
    // rather than its top-left corner.
    painter.translate(rect.center());
    painter.scale(scale, scale);
    painter.translate(-rect.center());

    const qreal radius = cornerRadius();
    const QPainterPath shape = roundedRect(rect, radius);
    if (kind == Kind::primary) {
        painter.save();
        // The primary gradient also dims by up to 15 % while pressed, clamped unlike the scale.
        painter.setOpacity(painter.opacity() * (1.0 - 0.15 * std::clamp(state.press, 0.0, 1.0)));
        painter.fillPath(shape, Ink::gradient(rect));
        painter.restore();
    } else {
        painter.fillPath(shape, fillColor(state));
    }

    // The label is laid out inside the side padding, and inside the scaled and faded painter.
    label.paint(painter, rect.adjusted(sidePadding(), 0, -sidePadding(), 0), font(), textColor(state));

    // Lines sit inside the edge, so the button's outline is the same with or without them.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    // The radius is reduced by the same half pixel, so the stroke follows the fill's curve.
    const QPainterPath edge = roundedRect(inner, radius - 0.5);
    const QColor border = borderColor(state);
    // A fully transparent border is skipped rather than stroked.
    if (border.alpha() > 0) {
        painter.strokePath(edge, QPen(border, 1.0));
    }
    if (hasTopHighlight()) {
        // The gradient runs from the top edge to the vertical middle, so only the upper half of
        // the outline catches the 28 % white glow.
        QLinearGradient glow(rect.topLeft(), QPointF(rect.left(), rect.center().y()));
        glow.setColorAt(0.0, whiteAt(0.28));
        glow.setColorAt(1.0, whiteAt(0.0));
        painter.strokePath(edge, QPen(QBrush(glow), 1.0));
    }
    // Undoes the opacity, the render hints and the press transform for the caller.
    painter.restore();
}

}  // namespace lumivid
