#pragma once

#include <QString>

namespace lumivid {

// The figures the side panel's sliders show beside their names.

// `value` cut to its whole part toward zero, as a plain integer: 37.5 reads 37, −0.5 reads 0.
// Any size reads as digits; a value that is no number reads as a dash.
QString truncatedFigure(double value);
// A fraction as a percentage cut toward zero: 0.29 reads 28% (0.29 × 100 falls just short of 29).
QString truncatedPercent(double fraction);

}  // namespace lumivid
