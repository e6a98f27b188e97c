#pragma once

#include <string_view>

#include <QColor>

namespace lumivid {

// The colour of a colour text ("#6A11CB": a hash sign and six hexadecimal digits), the one
// conversion every part of the program uses, so a text means the same colour everywhere.
// The text is read as one hexadecimal number whose lowest 24 bits are red, green and blue; a
// text that cannot be read gives black. `alpha` is the opacity, 0 to 1.
QColor ciColor(std::string_view hex, double alpha = 1.0);

}  // namespace lumivid
