#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace lumivid {

// Where a popup opened from a control goes (a colour picker under its well, a list under its
// menu face): under the control with its leading edge on the control's when it fits on the
// screen, else above it, else on the side with more room, pushed inside the screen. Sideways it
// is shifted as far as it must be to stay on the screen. A popup placed past the screen's edge
// opens partly out of reach, and the window manager need not move it back.
struct PopupPlacement {
    // The top-left corner in global coordinates for a popup of `popup` size opened from
    // `anchor` (global) with `gap` between them, on `screen` (the usable part of it).
    static QPoint topLeftFor(QSize popup, QRect anchor, QRect screen, int gap);

    // The same for a popup opened from `anchor` on the screen the widget is on.
    static QPoint topLeftFor(QSize popup, const QWidget* anchor, int gap);

    // The usable part of the screen around `point`: the screen it lies on, else the one
    // `widget` is on, else the primary screen.
    static QRect screenAround(QPoint point, const QWidget* widget);
};

}  // namespace lumivid
