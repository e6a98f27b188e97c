/*
 * Formats numbers and errors for hook reports with std::to_chars, which always writes a full stop
 * regardless of locale. Values that are not finite are spelled the same way by every formatter.
 */
#include "app/hooks/report_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace lumivid {

namespace {

// Text of a number that is not finite, the same in every format.
std::string nonFinite(double value) {
    if (std::isnan(value)) return "nan";
    return value < 0 ? "-inf" : "inf";
}

}  // namespace

std::string fixedDecimal(double value, int digits) {
    if (!std::isfinite(value)) return nonFinite(value);
    // 309 digits before the point at most, plus the decimals asked for.
    std::array<char, 400> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
    return std::string(buffer.data(), result.ptr);
}

// The zeros go after a minus sign: -1.5 with width 6 and one digit is first "-1.5", four
// characters, and then becomes "-001.5". Text for a value that is not finite is never padded.
std::string zeroPaddedDecimal(double value, int width, int digits) {
    std::string text = fixedDecimal(value, digits);
    if (!std::isfinite(value)) return text;
    const bool negative = !text.empty() && text.front() == '-';
    const auto length = static_cast<int>(text.size());
    if (length < width) text.insert(negative ? 1 : 0, static_cast<std::size_t>(width - length), '0');
    return text;
}

std::string plainDecimal(double value) {
    if (!std::isfinite(value)) return nonFinite(value);
    std::array<char, 400> buffer{};
    // Without a precision, fixed to_chars gives the shortest digits that round-trip, so 60 comes
    // out as "60" and then gets ".0" appended.
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string text(buffer.data(), result.ptr);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
}

std::string countOf(std::uintmax_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + std::string(count == 1 ? singular : plural);
}

std::string debugDescription(const Error& error) {
    std::string text = "Error Domain=" + std::string(errorDomainName(error.domain)) +
                       " Code=" + std::to_string(error.code) + " \"" + error.message + "\"";
    if (!error.cause.empty()) text += " Cause=\"" + error.cause + "\"";
    return text;
}

}  // namespace lumivid
