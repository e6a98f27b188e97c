#include "core/model/time_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace lumivid {

namespace {

// Negative, infinite and not-a-number times all show as zero.
double clean(double seconds) { return std::isfinite(seconds) && seconds >= 0 ? seconds : 0.0; }

// How many whole units (1/perSecond s) a clean time holds: the digits shown are cut off, never
// rounded into the next unit. A time is the sum or product of binary fractions, so 3.05 s
// arrives as 3.04999…; one within a microsecond below a unit's edge counts as on it, or a split
// typed at 3.05 would read 00:03.04. Beyond 2^63 units the count would overflow; such times
// are meaningless for a reel, so they are held at the largest count rather than wrapping.
std::int64_t wholeUnits(double s, std::int64_t perSecond) {
    constexpr double kTolerance = 1e-6;
    constexpr double kLimit = 9223372036854775808.0;  // 2^63, exact as a double
    const double units = (s + kTolerance) * double(perSecond);
    if (!(units < kLimit)) return INT64_MAX;
    return static_cast<std::int64_t>(units);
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

}  // namespace

std::string formatTime(double seconds, bool tenths) {
    const std::int64_t units = wholeUnits(clean(seconds), tenths ? 10 : 1);
    const std::int64_t n = tenths ? units / 10 : units;
    std::string out;
    append(out, n / 60);
    out += ':';
    append(out, n % 60, 2);
    if (tenths) {
        out += '.';
        append(out, units % 10);
    }
    return out;
}

std::string timecode(double seconds) {
    const double s = clean(seconds);
    const std::int64_t hundredths = wholeUnits(s, 100);
    std::string out;
    if (hundredths < 360000) {
        const std::int64_t n = hundredths / 100;
        append(out, n / 60, 2);
        out += ':';
        append(out, n % 60, 2);
        out += '.';
        append(out, hundredths % 100, 2);
    } else {
        const std::int64_t n = wholeUnits(s, 1);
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
