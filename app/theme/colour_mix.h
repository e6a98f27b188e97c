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

// The contrast of two opaque colours as the web's accessibility guidelines measure it: the
// lighter one's relative luminance plus 0.05 over the darker one's plus 0.05, from 1 to 21.
qreal contrastRatio(const QColor& a, const QColor& b);

// `colour`, darkened on a light background or lightened on a dark one, keeping its hue, just
// enough that text in it reads on `background` with at least `contrast` : 1; unchanged where it
// already does. Both opaque.
QColor readableOn(const QColor& colour, const QColor& background, qreal contrast = 4.5);

}  // namespace lumivid
