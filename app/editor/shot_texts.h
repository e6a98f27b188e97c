#pragma once

#include <QString>

namespace lumivid {

// How the editor writes a shot's figures. The "×" is the multiplication sign.

// A playback rate: "1×", "2×", "8×" for whole rates, "1.5×", "0.5×" otherwise.
QString rateText(double rate);
// A zoom level with one decimal: "2.0×", "2.2×".
QString scaleText(double scale);
// A speed chip's label: whole rates as "2×", others in their shortest form, "1.5×".
QString speedChipText(double rate);
// The shortest decimal form that still reads as a decimal: "1.0", "1.5", "2.5".
QString decimalText(double value);

}  // namespace lumivid
