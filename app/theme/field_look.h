#pragma once

#include <QPointF>
#include <QRectF>

#include "app/theme/control_ink.h"

class QPainter;

namespace lumivid {

// How text fields, drop-down lists, number fields and scroll bars are drawn.
struct FieldLook {
    FieldLook() = delete;

    struct State {
        bool hover = false;
        bool focus = false;
        bool enabled = true;
    };

    // The rounded field every one of them sits in.
    static void paintField(QPainter& painter, const QRectF& rect, const ControlInk& ink, const State& state);

    enum class Chevron { up, down, right };
    // A small open arrow, `size` wide, centred on `centre`.
    static void paintChevron(QPainter& painter, QPointF centre, qreal size, Chevron direction, const QColor& colour);

    // A scroll bar's handle: a capsule inside `rect`, brighter while it is used.
    static void paintHandle(QPainter& painter, const QRectF& rect, const ControlInk& ink, bool active);
};

}  // namespace lumivid
