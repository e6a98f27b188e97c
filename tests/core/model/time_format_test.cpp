#include "core/model/time_format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "support/comma_locale.h"

namespace lumivid {
namespace {

struct TimeCase {
    double seconds;
    const char* clock;
    const char* clockTenths;
    const char* timecode;
    const char* shortText;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const TimeCase kCases[] = {
    {0, "0:00", "0:00.0", "00:00.00", "0.0s"},           {-1, "0:00", "0:00.0", "00:00.00", "0.0s"},
    {kNaN, "0:00", "0:00.0", "00:00.00", "0.0s"},        {kInf, "0:00", "0:00.0", "00:00.00", "0.0s"},
    {-kInf, "0:00", "0:00.0", "00:00.00", "0.0s"},       {2.3, "0:02", "0:02.2", "00:02.29", "2.3s"},
    {9.95, "0:09", "0:09.9", "00:09.94", "9.9s"},        {9.96, "0:09", "0:09.9", "00:09.96", "10.0s"},
    {10.5, "0:10", "0:10.5", "00:10.50", "11s"},         {59.4, "0:59", "0:59.3", "00:59.39", "59s"},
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

TEST(TimeFormats, HugeTimesGiveTextWithoutOverflow) {
    // Beyond 2^63 s the text is our own choice; it must simply be produced, well-formed.
    for (double seconds : {1e300, 9.3e18, std::numeric_limits<double>::max()}) {
        EXPECT_FALSE(formatTime(seconds, true).empty());
        EXPECT_NE(timecode(seconds).find(':'), std::string::npos);
        EXPECT_FALSE(shortDuration(seconds).empty());
    }
    EXPECT_EQ(timecode(1e9), "277777:46:40");
}

TEST(TimeFormatLocale, TextsKeepTheDecimalPoint) {
    const test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << comma.reason();
    char probe[16] = {};
    std::snprintf(probe, sizeof probe, "%.1f", 4.2);
    ASSERT_STREQ(probe, "4,2") << "the locale did not switch to a decimal comma";
    EXPECT_EQ(shortDuration(4.2), "4.2s");
    EXPECT_EQ(formatTime(65.2, true), "1:05.2");
    EXPECT_EQ(timecode(65.2), "01:05.20");
}

}  // namespace
}  // namespace lumivid
