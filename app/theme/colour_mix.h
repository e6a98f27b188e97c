#pragma once

#include <QColor>

namespace lumivid {

// The colour `amount` of the way from `from` to `to`, alpha included. Springs overshoot their
// target; the amount is held to 0…1 so a colour never goes beyond its two ends.
QColor mix(const QColor& from, const QColor& to, qreal amount);

// `color` with its alpha replaced by `alpha` (held to 0…1).
QColor withAlpha(QColor color, qreal alpha);

// `color` with its alpha multiplied by `factor`, so a translucent colour fades from its own alpha.
QColor scaledAlpha(QColor color, qreal factor);

}  // namespace lumivid
