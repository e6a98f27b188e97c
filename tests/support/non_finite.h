#pragma once

#include <limits>

namespace lumivid::test {

// The numbers a reader or a formatter must survive without a crash or a nonsense text.
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

}  // namespace lumivid::test
