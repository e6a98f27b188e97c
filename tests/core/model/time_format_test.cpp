/*
 * Tests the time texts: a clock with or without tenths, a timecode in hundredths, and a short
 * duration. It uses a table with negative and non-finite inputs, a sweep of computed times checked
 * against texts built with integer arithmetic, very large times, and a decimal-comma locale. The
 * table shows that the clock, tenths and timecode cut off the digits they do not show, while the
 * short text rounds: 10.5 reads "11s".
 */
#include "core/model/time_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "support/comma_locale.h"
#include "support/non_finite.h"

namespace lumivid {
namespace {

struct TimeCase {
    double seconds;
    const char* clock;
    const char* clockTenths;
    const char* timecode;
    const char* shortText;
};

using test::kInf;
using test::kNaN;

// Negative and non-finite times all read as zero. The short text keeps one decimal below 10 s,
// whole seconds up to 60 s, then the clock. From 3600 s the timecode adds hours and drops
// hundredths, so 3725.5 reads "1:02:05" while the clock still counts minutes, "62:05".
const TimeCase kCases[] = {
    {0, "0:00", "0:00.0", "00:00.00", "0.0s"},           {-1, "0:00", "0:00.0", "00:00.00", "0.0s"},
    {kNaN, "0:00", "0:00.0", "00:00.00", "0.0s"},        {kInf, "0:00", "0:00.0", "00:00.00", "0.0s"},
    {-kInf, "0:00", "0:00.0", "00:00.00", "0.0s"},       {2.3, "0:02", "0:02.3", "00:02.30", "2.3s"},
    {9.95, "0:09", "0:09.9", "00:09.95", "9.9s"},        {9.96, "0:09", "0:09.9", "00:09.96", "10.0s"},
    {10.5, "0:10", "0:10.5", "00:10.50", "11s"},         {59.4, "0:59", "0:59.4", "00:59.40", "59s"},
    {59.96, "0:59", "0:59.9", "00:59.96", "60s"},        {60, "1:00", "1:00.0", "01:00.00", "1:00"},
    {3599.999, "59:59", "59:59.9", "59:59.99", "59:59"}, {3600, "60:00", "60:00.0", "1:00:00", "60:00"},
    {3725.5, "62:05", "62:05.5", "1:02:05", "62:05"},
};

TEST(TimeFormats, Table) {
    for (const auto& c : kCases) {
        EXPECT_EQ(formatTime(c.seconds, false), c.clock) << c.seconds;
        EXPECT_EQ(formatTime(c.seconds, true), c.clockTenths) << c.seconds;
        EXPECT_EQ(timecode(c.seconds), c.timecode) << c.seconds;
        EXPECT_EQ(shortDuration(c.seconds), c.shortText) << c.seconds;
    }
}

// What a time of `hundredths` hundredths of a second reads, counted in whole numbers.
struct ExactText {
    std::string clock;
    std::string clockTenths;
    std::string timecode;
};
// Example: 6599 hundredths gives whole = 65, so the clock is "1:05", the tenths clock "1:05.9" (99
// / 10 = 9) and the timecode "01:05.99".
ExactText exactText(long long hundredths) {
    const long long whole = hundredths / 100;
    char clock[32] = {};
    char code[32] = {};
    std::snprintf(clock, sizeof clock, "%lld:%02lld", whole / 60, whole % 60);
    std::snprintf(code, sizeof code, "%02lld:%02lld.%02lld", whole / 60, whole % 60, hundredths % 100);
    return {clock, std::string(clock) + "." + std::to_string(hundredths % 100 / 10), code};
}

// A time the editor worked out (a split typed at 3.05, an edge nudged to 6.6, n steps of a tenth)
// is a hair under the hundredth it stands for; it reads as that hundredth, not the one before.
TEST(TimeFormats, TimesReadTheHundredthTheyStandFor) {
    struct Case {
        double seconds;
        long long hundredths;
    };
    std::vector<Case> cases = {{3.05, 305},
                               {6.6, 660},
                               {0.29, 29},
                               {1.15, 115},
                               {59.99, 5999},
                               // further below than a microsecond: still the hundredth before
                               {3.05 - 2e-6, 304},
                               {6.6 - 1e-4, 659},
                               {0.009999, 0}};
    // Multiplied tenths; the loop after it adds 0.1 each time, so its error builds up over the
    // loop, yet frame n must still read 10·n hundredths.
    for (long long n = 0; n <= 1000; ++n) cases.push_back({0.1 * double(n), 10 * n});
    double summed = 0;
    for (long long n = 0; n <= 1000; summed += 0.1, ++n) cases.push_back({summed, 10 * n});
    // Every seventh hundredth below 3600 s, built both by division and by multiplication.
    // `exactText` has no hour field, and the timecode first shows hours at 3600 s.
    for (long long k = 0; k < 360000; k += 7) {
        cases.push_back({double(k) / 100.0, k});
        cases.push_back({double(k) * 0.01, k});
    }
    // ASSERT ends the test at the first mismatch rather than reporting thousands of them.
    for (const Case& c : cases) {
        const ExactText expected = exactText(c.hundredths);
        ASSERT_EQ(timecode(c.seconds), expected.timecode) << c.seconds;
        ASSERT_EQ(formatTime(c.seconds, true), expected.clockTenths) << c.seconds;
        ASSERT_EQ(formatTime(c.seconds, false), expected.clock) << c.seconds;
    }
}

TEST(TimeFormats, HugeTimesGiveTextWithoutOverflow) {
    // Beyond 2^63 s the text is our own choice; it must simply be produced, well-formed.
    for (double seconds : {1e300, 9.3e18, std::numeric_limits<double>::max()}) {
        // Only the shape of the text is checked here; the exact value is pinned just for 1e9 s,
        // which is 277777 h, 46 min and 40 s.
        EXPECT_FALSE(formatTime(seconds, true).empty());
        EXPECT_NE(timecode(seconds).find(':'), std::string::npos);
        EXPECT_FALSE(shortDuration(seconds).empty());
    }
    EXPECT_EQ(timecode(1e9), "277777:46:40");
}

TEST(TimeFormatLocale, TextsKeepTheDecimalPoint) {
    const test::CommaLocale comma;
    // Skips when the locale cannot be switched on this system, rather than passing without testing
    // anything.
    if (!comma.active()) GTEST_SKIP() << comma.reason();
    char probe[16] = {};
    // The probe shows that `snprintf` now writes a comma, so the decimal points expected below
    // come from the formatters themselves.
    std::snprintf(probe, sizeof probe, "%.1f", 4.2);
    ASSERT_STREQ(probe, "4,2") << "the locale did not switch to a decimal comma";
    EXPECT_EQ(shortDuration(4.2), "4.2s");
    EXPECT_EQ(formatTime(65.2, true), "1:05.2");
    EXPECT_EQ(timecode(65.2), "01:05.20");
}

}  // namespace
}  // namespace lumivid
