#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumivid {

// Dates in stored files: the ISO 8601 internet form in UTC with whole seconds,
// "YYYY-MM-DDTHH:MM:SSZ".

// The fraction of a second is cut off (towards the past), never rounded up.
std::string formatIsoDate(std::chrono::system_clock::time_point time);

// Reads exactly the form above. A fraction of a second, a numeric offset, a lower-case t or z,
// a missing part or an impossible date (February 30, hour 24) give none, as does a date the
// clock type cannot hold (before 1678 or after 2261).
std::optional<std::chrono::system_clock::time_point> parseIsoDate(std::string_view text);

}  // namespace lumivid
