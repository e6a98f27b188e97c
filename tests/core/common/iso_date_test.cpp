/*
 * Checks that formatIsoDate writes a UTC time as a fixed form: year-month-day, "T", hours,
 * minutes, seconds and "Z". It drops any fraction of a second. It also checks that parseIsoDate
 * accepts exactly that form and nothing else. The round-trip test ties the two together: parsing
 * what was formatted gives the time floored to the whole second.
 */
#include "core/common/iso_date.h"

#include <gtest/gtest.h>

namespace lumivid {
namespace {

using namespace std::chrono;

// Builds a time from a calendar day plus its parts; ms defaults to zero, so most cases land on a
// whole second.
system_clock::time_point at(sys_days day, hours h, minutes m, seconds s, milliseconds ms = {}) {
    return system_clock::time_point{day + h + m + s + ms};
}

struct FormatCase {
    system_clock::time_point time;
    const char* text;
};

TEST(IsoDate, FormatsUtcToTheWholeSecondCuttingFractionsOff) {
    // The 999 ms case shows the fraction is cut, not rounded: 23:59:59.999 on the 29th stays on
    // the 29th rather than becoming 1 March.
    const FormatCase cases[] = {
        {system_clock::time_point{}, "1970-01-01T00:00:00Z"},
        {at(sys_days{2024y / March / 5}, 14h, 7min, 9s), "2024-03-05T14:07:09Z"},
        {at(sys_days{2024y / February / 29}, 23h, 59min, 59s, 999ms), "2024-02-29T23:59:59Z"},
        // Before 1970 the fraction is still cut towards the past.
        {system_clock::time_point{-milliseconds(500)}, "1969-12-31T23:59:59Z"},
        {at(sys_days{1999y / December / 31}, 0h, 0min, 0s), "1999-12-31T00:00:00Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatIsoDate(c.time), c.text);
}

TEST(IsoDate, ParsesExactlyTheStoredForm) {
    const auto parsed = parseIsoDate("2024-03-05T14:07:09Z");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, at(sys_days{2024y / March / 5}, 14h, 7min, 9s));
    EXPECT_EQ(parseIsoDate("2024-02-29T00:00:00Z"), at(sys_days{2024y / February / 29}, 0h, 0min, 0s));
    EXPECT_EQ(parseIsoDate("1970-01-01T00:00:00Z"), system_clock::time_point{});
}

TEST(IsoDate, RefusesEveryOtherForm) {
    // Every string here differs from the stored form in one point only, so each refusal pins a
    // single rule: exact width, upper-case T and Z, no fraction, no offset, in-range fields and a
    // real calendar day.
    const char* cases[] = {
        "",
        "2024-03-05T14:07:09.123Z",  // fraction of a second
        "2024-03-05T14:07:09.0Z",
        "2024-03-05T14:07:09+00:00",  // numeric offset
        "2024-03-05T14:07:09+0000",
        "2024-03-05T14:07:09",   // no zone
        "2024-03-05t14:07:09Z",  // lower-case letters
        "2024-03-05T14:07:09z",
        "2024-03-05 14:07:09Z",
        "2024-3-05T14:07:09Z",
        "20240305T140709Z",
        "2024-03-05",
        "2023-02-29T00:00:00Z",  // no such day
        "2024-13-01T00:00:00Z",
        "2024-00-10T00:00:00Z",
        "2024-03-05T24:00:00Z",
        "2024-03-05T23:60:00Z",
        "2024-03-05T23:59:60Z",
        "+024-03-05T14:07:09Z",
        " 2024-03-05T14:07:09Z",
        "0001-01-01T00:00:00Z",  // beyond what the clock holds
        "9999-12-31T23:59:59Z",
    };
    for (const char* text : cases) EXPECT_FALSE(parseIsoDate(text).has_value()) << text;
}

TEST(IsoDate, ReadsBackWhatItWroteToTheSecond) {
    const system_clock::time_point times[] = {
        at(sys_days{2031y / July / 4}, 8h, 30min, 15s, 750ms),
        at(sys_days{1980y / January / 1}, 0h, 0min, 1s),
        system_clock::time_point{-seconds(86400 * 365)},
    };
    // The expected value is floored to the second, as the formatter cuts fractions: 08:30:15.750
    // reads back as 08:30:15.
    for (const auto& time : times) EXPECT_EQ(parseIsoDate(formatIsoDate(time)), floor<seconds>(time));
}

}  // namespace
}  // namespace lumivid
