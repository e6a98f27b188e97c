/*
 * Checks the text helpers behind hook reports: fixed and zero-padded decimals, shortest round-trip
 * decimals, counted nouns, error descriptions, and the escaping and quoting of paths. It also
 * checks that a HookReport joins its noted lines into one file and judges failure by the line
 * noted last.
 */
#include "app/hooks/report_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "app/hooks/export_self_test.h"
#include "app/hooks/hook_report.h"
#include "core/common/atomic_file.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

struct FixedCase {
    double value;
    int digits;
    const char* expected;
};

// 7.725 gives "7.72", not "7.73", so rounding works on the stored double rather than on the
// decimal text.
TEST(ReportNumbers, RoundToAFixedNumberOfDecimals) {
    const FixedCase cases[] = {
        {12.3333, 2, "12.33"}, {14.0, 2, "14.00"}, {7.725, 2, "7.72"},    {0.0, 1, "0.0"},
        {39.26, 1, "39.3"},    {-0.5, 1, "-0.5"},  {1e6, 1, "1000000.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixedDecimal(c.value, c.digits), c.expected) << c.value;
}

// The width of 4 counts the dot and the decimals, so 1.0 pads to "01.0", while 123.4 is already
// wider and is left whole.
TEST(ReportNumbers, PadFrameNamesToFourCharacters) {
    const FixedCase cases[] = {{1.0, 1, "01.0"}, {2.1, 1, "02.1"}, {10.3, 1, "10.3"}, {123.4, 1, "123.4"}};
    for (const auto& c : cases) EXPECT_EQ(zeroPaddedDecimal(c.value, 4, c.digits), c.expected) << c.value;
}

struct PlainCase {
    double value;
    const char* expected;
};

// 0.1 + 0.2 needs all seventeen digits to read back as the same double. 1e-7 is written with no
// exponent, whole values keep one decimal, and NaN prints as "nan".
TEST(ReportNumbers, WriteTheShortestDigitsThatReadBack) {
    const PlainCase cases[] = {
        {60.0, "60.0"},
        {0.84, "0.84"},
        {1.2345, "1.2345"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0, "0.0"},
        {1e-7, "0.0000001"},
        {16.42497094, "16.42497094"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases) EXPECT_EQ(plainDecimal(c.value), c.expected) << c.expected;
}

// A result line's count reads as words do ("1 zoom") and as a script reads a number, however
// large: no exponent, no grouping marks.
TEST(ReportNumbers, CountsTakeTheirNounInTheRightNumber) {
    // UINTMAX_MAX must print digit for digit, which a detour through double could not do.
    const struct {
        std::uintmax_t count;
        const char* expected;
    } cases[] = {
        {0, "0 zooms"},
        {1, "1 zoom"},
        {2, "2 zooms"},
        {10000000, "10000000 zooms"},
        {UINTMAX_MAX, "18446744073709551615 zooms"},
    };
    for (const auto& c : cases) EXPECT_EQ(countOf(c.count, "zoom", "zooms"), c.expected) << c.count;
}

// The format is the domain's name, the numeric code and the quoted message, plus a quoted Cause
// only when a library cause was given. Quotes inside the message are left unescaped.
TEST(ReportErrors, NameDomainCodeMessageAndCause) {
    const struct {
        Error error;
        const char* expected;
    } cases[] = {
        {Error{ErrorDomain::exporting, "Writing failed."}, "Error Domain=Lumivid.Export Code=0 \"Writing failed.\""},
        {Error::fromLibrary(ErrorDomain::ffmpeg, -2, "The movie \"raw.mov\" could not be opened",
                            "No such file or directory"),
         "Error Domain=FFmpeg Code=-2 \"The movie \"raw.mov\" could not be opened\" Cause=\"No such file or "
         "directory\""},
        {Error{SelfTestCode::missingOutput, "Not made by this run: demo.gif."},
         "Error Domain=ExportSelfTest Code=1 \"Not made by this run: demo.gif.\""},
        {Error{ErrorDomain::cancelled, "The render was stopped."},
         "Error Domain=Cancelled Code=0 \"The render was stopped.\""},
    };
    for (const auto& c : cases) EXPECT_EQ(debugDescription(c.error), c.expected);
}

// failed() follows the line noted last: it is true after "FAILED: second" and false again after
// "OK". Writing into a folder that does not exist returns false.
TEST(HookReportFile, JoinsLinesWithoutATrailingLineFeed) {
    test::TempDir dir;
    HookReport report;
    EXPECT_FALSE(report.failed());
    report.note("first");
    report.note("FAILED: second");
    EXPECT_TRUE(report.failed());
    report.note("OK");
    EXPECT_FALSE(report.failed());
    ASSERT_TRUE(report.write(dir / "report.txt"));
    EXPECT_EQ(test::readFile(dir / "report.txt"), "first\nFAILED: second\nOK");
    EXPECT_FALSE(report.write(dir / "missing" / "report.txt"));
}

// A result is one line whatever the path holds: control characters are escaped, and a path
// that needed it is quoted so it reads back unambiguously.
TEST(HookReportLines, PathsAndMessagesStayOnOneLine) {
    // A path that needs no escape, including non-ASCII letters in either direction, is shown as it
    // is. Any escape, such as a newline, tab, quote, backslash, ESC or a bidirectional control,
    // puts the whole path in quotes.
    const std::pair<std::string, std::string> paths[] = {
        {"/movies/plain name.mp4", "/movies/plain name.mp4"},
        {"/movies/two\nlines.mp4", "\"/movies/two\\nlines.mp4\""},
        {"/m/tab\there \"q\" back\\slash\x1b.mp4", "\"/m/tab\\there \\\"q\\\" back\\\\slash\\x1b.mp4\""},
        {"/movies/ünïcode.mp4", "/movies/ünïcode.mp4"},
        // A right-to-left override would show "Demo\u202Egnp.exe" as "Demoexe.png" in a terminal.
        {"/movies/Demo\u202Egnp.exe.mp4", "\"/movies/Demo\\u202egnp.exe.mp4\""},
        {"/m/a\u2066b\u2069\u200f.mp4", "\"/m/a\\u2066b\\u2069\\u200f.mp4\""},
        {"/m/\u061c.mp4", "\"/m/\\u061c.mp4\""},
        {"/movies/עברית.mp4", "/movies/עברית.mp4"},
    };
    for (const auto& [path, shown] : paths) {
        EXPECT_EQ(HookReport::shownPath(path), shown);
        EXPECT_EQ(HookReport::shownPath(path).find('\n'), std::string::npos);
    }
    // escapeControls by itself escapes line breaks but leaves quotes alone and adds no surrounding
    // quotes.
    EXPECT_EQ(HookReport::escapeControls("a\nb\r\"c\""), "a\\nb\\r\"c\"");
}

}  // namespace
}  // namespace lumivid
