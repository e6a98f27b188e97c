#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/error.h"

namespace lumivid {

// Numbers and errors as the hooks write them. Always with a full stop as the decimal mark,
// whatever the user's locale says: the lines are read by scripts and compared by tests.

// `value` with exactly `digits` decimals, rounded ("%.2f").
std::string fixedDecimal(double value, int digits);
// `value` with `digits` decimals, padded with leading zeros to `width` characters ("%04.1f").
std::string zeroPaddedDecimal(double value, int width, int digits);
// The shortest digits that read back to the same double, never in exponent form, and with
// ".0" on a whole number: 0.84, 1.2345, 60.0.
std::string plainDecimal(double value);
// A count with its noun, singular for exactly one: "1 zoom", "0 zooms", "10000000 zooms". The
// digits stay together (no grouping marks), so a script reads the number back whole.
std::string countOf(std::uintmax_t count, std::string_view singular, std::string_view plural);
// The full text of an error for a report: its domain, code and message, then its cause when it
// has one: Error Domain=FFmpeg Code=-2 "The movie \"raw.mov\" could not be opened" Cause="…".
std::string debugDescription(const Error& error);

}  // namespace lumivid
