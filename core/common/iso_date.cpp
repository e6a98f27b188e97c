/*
 * Turns a UTC time point into "YYYY-MM-DDTHH:MM:SSZ" and back. formatIsoDate floors the time to
 * whole seconds, splits it into a calendar day and a time of day, and zero-pads each field.
 * parseIsoDate checks the fixed length and separators, reads six digit groups, rejects impossible
 * clock times and dates, and checks the clock's span before converting.
 */
#include "core/common/iso_date.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace lumivid {

namespace {

using namespace std::chrono;

// The magnitude is written first and the sign goes before the zero padding: -5 with 4 digits gives
// "-0005".
void appendPadded(std::string& out, long long value, int digits) {
    char buffer[32] = {};
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value < 0 ? -value : value);
    if (ec != std::errc{}) return;
    if (value < 0) out += '-';
    for (auto written = end - buffer; written < digits; ++written) out += '0';
    out.append(buffer, end);
}

// Exactly `count` decimal digits starting at `pos`; none otherwise (no sign, no space).
std::optional<int> digitsAt(std::string_view text, std::size_t pos, std::size_t count) {
    // The caller keeps pos + count within the text; at most four digits are read, so the int
    // cannot overflow.
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::string formatIsoDate(system_clock::time_point time) {
    // floor rounds toward the past, also before 1970: half a second before the epoch gives a day
    // of -1 and a time of 86399 seconds, so "1969-12-31T23:59:59Z".
    const auto secondsSinceEpoch = floor<seconds>(time);
    const auto day = floor<days>(secondsSinceEpoch);
    const year_month_day date{day};
    const hh_mm_ss<seconds> clock{secondsSinceEpoch - day};

    std::string out;
    out.reserve(20);
    appendPadded(out, static_cast<int>(date.year()), 4);
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.month()), 2);
    out += '-';
    appendPadded(out, static_cast<unsigned>(date.day()), 2);
    out += 'T';
    appendPadded(out, clock.hours().count(), 2);
    out += ':';
    appendPadded(out, clock.minutes().count(), 2);
    out += ':';
    appendPadded(out, clock.seconds().count(), 2);
    out += 'Z';
    return out;
}

std::optional<system_clock::time_point> parseIsoDate(std::string_view text) {
    // YYYY-MM-DDTHH:MM:SSZ is exactly 20 characters; anything longer carries a fraction or an
    // offset, which the stored form never has.
    if (text.size() != 20) return std::nullopt;
    if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    const auto y = digitsAt(text, 0, 4);
    const auto mo = digitsAt(text, 5, 2);
    const auto d = digitsAt(text, 8, 2);
    const auto h = digitsAt(text, 11, 2);
    const auto mi = digitsAt(text, 14, 2);
    const auto s = digitsAt(text, 17, 2);
    if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
    if (*h > 23 || *mi > 59 || *s > 59) return std::nullopt;

    // ok() turns down month 13, February 30 and February 29 in a common year.
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    if (!date.ok()) return std::nullopt;

    // sys_days counts days from 1970-01-01: "1970-01-02T00:00:01Z" gives 1 * 86400 + 1 = 86401.
    const std::int64_t secondsSinceEpoch =
        static_cast<std::int64_t>(sys_days{date}.time_since_epoch().count()) * 86400 + *h * 3600 + *mi * 60 + *s;
    // The clock counts nanoseconds in 64 bits; a date outside its span would overflow.
    using Tick = system_clock::duration;
    // With nanosecond ticks this is 9223372036854775807 / 1000000000 - 1 = 9223372035 seconds,
    // which leaves room for the cast below.
    const std::int64_t limit = std::numeric_limits<Tick::rep>::max() / (Tick::period::den / Tick::period::num) - 1;
    if (secondsSinceEpoch > limit || secondsSinceEpoch < -limit) return std::nullopt;
    return system_clock::time_point{duration_cast<Tick>(seconds{secondsSinceEpoch})};
}

}  // namespace lumivid
