#pragma once

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstddef>

class QPainter;

namespace lumivid {

// A draggable mark on a shot boundary of the scrubber: a bracket at the reel's in and out
// points (dragging trims), a thin bar on every edge between two shots (dragging moves it).
enum class EdgeRole { in, edge, out };

namespace EdgeHandle {

// The handle's box, centred on its boundary; the whole box catches the pointer.
inline constexpr QSizeF size{10, 22};

// The role of boundary `index` of `count`: the first is the in point, the last the out point.
EdgeRole role(std::size_t index, std::size_t count);

// What the handle does, told when the pointer rests on it.
QString help(EdgeRole role);

// Draws the handle's mark in its box at `topLeft`; `lit` from 0 (at rest) to 1 (hovered or
// dragged) grows the bar and brightens the mark.
void draw(QPainter& painter, QPointF topLeft, EdgeRole role, double lit);

}  // namespace EdgeHandle

}  // namespace lumivid
