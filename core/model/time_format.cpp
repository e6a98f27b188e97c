#include "core/model/time_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace lumivid {

namespace {

// Negative, infinite and not-a-number times all show as zero.
double clean(double seconds) { return std::isfinite(seconds) && seconds >= 0 ? seconds : 0.0; }

// The whole part of a clean time. Beyond 2^63 the integer would overflow; such times are
// meaningless for a reel, so they are held at the largest count rather than wrapping.
std::int64_t wholeSeconds(double s) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact as a double
    if (s >= kLimit) return INT64_MAX;
    return static_cast<std::int64_t>(s);
}

// Numbers are written with std::to_chars, which ignores the process locale: once Qt has called
// setlocale, printf would write "4,2" in a German session.
void append(std::string& out, std::int64_t value, int minDigits = 1) {
    char buffer[32] = {};
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return;
    for (auto written = end - buffer; written < minDigits; ++written) out += '0';
    out.append(buffer, end);
}

// Digits are cut off, never rounded into the next unit.
std::int64_t fractionDigits(double s, double scale, std::int64_t max) {
    const auto digits = static_cast<std::int64_t>(std::floor((s - std::floor(s)) * scale));
    return std::min(digits, max);
}

}  // namespace

std::string formatTime(double seconds, bool tenths) {
    const double s = clean(seconds);
    const std::int64_t n = wholeSeconds(s);
    std::string out;
    append(out, n / 60);
    out += ':';
    append(out, n % 60, 2);
    if (tenths) {
        out += '.';
        append(out, fractionDigits(s, 10.0, 9));
    }
    return out;
}

std::string timecode(double seconds) {
    const double s = clean(seconds);
    const std::int64_t n = wholeSeconds(s);
    std::string out;
    if (n < 3600) {
        append(out, n / 60, 2);
        out += ':';
        append(out, n % 60, 2);
        out += '.';
        append(out, fractionDigits(s, 100.0, 99), 2);
    } else {
        const std::int64_t h = n / 3600;
        append(out, h);
        out += ':';
        append(out, (n - 3600 * h) / 60, 2);
        out += ':';
        append(out, n % 60, 2);
    }
    return out;
}

std::string shortDuration(double seconds) {
    const double s = clean(seconds);
    if (s < 10) {
        // Fixed with one decimal, rounded to nearest from the exact binary value like printf's
        // "%.1f": 9.95 is a little under, so it gives 9.9.
        char buffer[32] = {};
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, s, std::chars_format::fixed, 1);
        if (ec != std::errc{}) return "0.0s";
        return std::string(buffer, end) + "s";
    }
    if (s < 60) {
        std::string out;
        append(out, static_cast<std::int64_t>(std::round(s)));  // halves away from zero
        return out + "s";
    }
    return formatTime(s, false);
}

}  // namespace lumivid
