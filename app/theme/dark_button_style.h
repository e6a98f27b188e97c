#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>

#include "app/polish/animation.h"
#include "app/theme/button_label.h"

class QPainter;

namespace lumivid {

// The look of the application's push buttons: five kinds in two sizes, so a primary action, a
// quiet toolbar action, the record button and a destructive action read alike everywhere.
struct DarkButtonStyle {
    enum class Kind { primary, secondary, quiet, record, danger };
    enum class Size { regular, small };

    // Where a button stands between its states; hover and press are amounts 0…1 so the look
    // can move smoothly between them.
    struct State {
        qreal hover = 0.0;
        qreal press = 0.0;
        bool enabled = true;
    };

    Kind kind = Kind::secondary;
    Size size = Size::regular;

    static constexpr qreal pressedScale = 0.97;
    static constexpr qreal disabledOpacity = 0.4;

    QFont font() const;
    qreal height() const;
    qreal sidePadding() const;
    qreal cornerRadius() const;
    QSizeF sizeFor(const ButtonLabel& label) const;

    QColor textColor(const State& state) const;
    // Fills that are plain colours; the primary kind's gradient is drawn by paint().
    QColor fillColor(const State& state) const;
    QColor borderColor(const State& state) const;
    bool hasTopHighlight() const;
    // A disabled primary button gives up its gradient and glow and looks as any disabled button
    // does: faded alone, the gradient still read as the action to take.
    bool dropsColour(const State& state) const;

    // Draws the button filling `rect` (its scale about the centre included).
    void paint(QPainter& painter, const QRectF& rect, const ButtonLabel& label, const State& state) const;

    static Animation hoverAnimation() { return Animation::easeOut(0.12); }
    static Animation pressAnimation() { return Animation::spring(0.2, 0.7); }
};

}  // namespace lumivid
