#pragma once

#include <QPointF>

class QPainter;

namespace lumivid {

// The pointer of the illustrations: a black arrow with a thin white edge, its tip at `tip`.
struct PointerArrow {
    PointerArrow() = delete;
    static void paint(QPainter& painter, const QPointF& tip, qreal height);
};

}  // namespace lumivid
