/*
 * Tests AutoZoom::segments, which turns click rows, a recording duration and a zoom level into
 * zoom segments. The table fixes where segments start and end and when nearby clicks merge. It
 * also fixes when four clicks count as a busy burst with a lowered scale, and what empty,
 * non-finite, huge or out-of-range inputs give. Further tests keep a NaN level for plain bursts.
 * Two runs on the same input must give equal, ordered and spaced segments with different
 * identifiers.
 */
#include "core/model/auto_zoom.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/non_finite.h"

namespace lumivid {
namespace {

using Rows = std::vector<RecordingEvents::Row>;

struct Expected {
    double start;
    double end;
    double scale;
};

struct AutoZoomCase {
    const char* name;
    Rows clicks;
    double duration;
    double level;
    std::vector<Expected> segments;
};

using test::kInf;
using test::kNaN;

TEST(AutoZoom, SegmentsFromClicks) {
    // A lone click at 5 gives 4.0 to 6.8, which starts 1.0 before the click and lasts 2.8. A
    // segment cut at 0 or at the duration is stretched to 2.4. Clicks at 5 and 8.1 would give 4.0
    // to 6.8 and 7.1 to 9.9, a gap of 0.3, and stay apart. At 8.0 the gap would be 0.2, so they
    // merge into 4.0 to 9.8. Four clicks lower the scale to 1.8 at level 2, and to 1.5 at level
    // 1.4 or NaN.
    const AutoZoomCase cases[] = {
        {"no clicks", {}, 20, 2, {}},
        {"duration of one second", {{0.5, 0.5, 0.5}}, 1.0, 2, {}},
        {"duration below one second", {{0.2}}, 0.8, 2, {}},
        {"one click", {{5.0, 0.5, 0.5}}, 20, 2, {{4.0, 6.8, 2.0}}},
        {"lead-in cut at zero and stretched", {{0.3}}, 20, 2, {{0, 2.4, 2.0}}},
        {"tail cut at the end and stretched back", {{19.5}}, 20, 2, {{17.6, 20, 2.0}}},
        {"click past the end", {{25}}, 20, 2, {{17.6, 20, 2.0}}},
        {"click past the end of a short recording", {{25}}, 1.5, 2, {{0, 1.5, 2.0}}},
        {"negative time", {{-3}}, 20, 2, {{0, 2.4, 2.0}}},
        {"four clicks are a busy burst", {{1}, {2}, {3}, {4}}, 20, 2, {{0, 5.8, 1.8}}},
        {"busy burst at a low level", {{1}, {2}, {3}, {4}}, 20, 1.4, {{0, 5.8, 1.5}}},
        {"busy burst merged with a plain one keeps the smaller scale",
         {{1}, {2}, {3}, {4}, {6.8}},
         20,
         1.4,
         {{0, 8.6, 1.4}}},
        {"2.5 s apart is one burst", {{5.0}, {7.5}}, 20, 2, {{4.0, 9.3, 2.0}}},
        {"2.625 s apart: two bursts merged by the gap rule", {{5.0}, {7.625}}, 20, 2, {{4.0, 9.425, 2.0}}},
        {"three seconds apart merge", {{5.0}, {8.0}}, 20, 2, {{4.0, 9.8, 2.0}}},
        {"3.1 s apart stay two", {{5.0}, {8.1}}, 20, 2, {{4.0, 6.8, 2.0}, {7.1, 9.9, 2.0}}},
        {"unsorted rows", {{8.1}, {5.0}}, 20, 2, {{4.0, 6.8, 2.0}, {7.1, 9.9, 2.0}}},
        {"equal times are separate clicks of one burst", {{5}, {5}, {5}, {5}}, 20, 2, {{4.0, 6.8, 1.8}}},
        {"empty and non-finite rows ignored", {{}, {kNaN, 0.5, 0.5}, {kInf}, {-kInf}, {5.0}}, 20, 2, {{4.0, 6.8, 2.0}}},
        {"only unusable rows", {{}, {kNaN}}, 20, 2, {}},
        {"busy burst with a level that is not a number", {{1}, {2}, {3}, {4}}, 20, kNaN, {{0, 5.8, 1.5}}},
        {"duration that is not a number", {{5}}, kNaN, 2, {}},
        {"huge click time", {{1e300}}, 20, 2, {{17.6, 20, 2.0}}},
        {"huge negative click time", {{-1e300}}, 20, 2, {{0, 2.4, 2.0}}},
        {"infinite duration", {{5}}, kInf, 2, {{4.0, 6.8, 2.0}}},
    };
    for (const auto& c : cases) {
        const auto segments = AutoZoom::segments(c.clicks, c.duration, c.level);
        ASSERT_EQ(segments.size(), c.segments.size()) << c.name;
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_NEAR(segments[i].start, c.segments[i].start, 1e-9) << c.name << " #" << i;
            EXPECT_NEAR(segments[i].end, c.segments[i].end, 1e-9) << c.name << " #" << i;
            EXPECT_NEAR(segments[i].scale, c.segments[i].scale, 1e-9) << c.name << " #" << i;
        }
    }
}

TEST(AutoZoom, LevelThatIsNotANumberStaysForPlainBursts) {
    const auto segments = AutoZoom::segments({{5}}, 20, kNaN);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_TRUE(std::isnan(segments[0].scale));
}

TEST(AutoZoom, ResultIsOrderedAndSpacedAndIdentifiersAreFresh) {
    Rows clicks;
    // Multiples of 7.3 wrapped at 300 spread 200 clicks over the recording, out of order and with
    // some close together.
    for (int i = 0; i < 200; ++i) clicks.push_back({std::fmod(i * 7.3, 300.0), 0.5, 0.5});
    const auto first = AutoZoom::segments(clicks, 300, 2);
    const auto second = AutoZoom::segments(clicks, 300, 2);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_GE(first[i].start, 0);
        EXPECT_LE(first[i].end, 300);
        // No segment is shorter than 2.4, and each later segment starts more than 0.25 after the
        // previous one ends, which matches the 0.3 gap that stays apart in the table.
        EXPECT_GE(first[i].end - first[i].start, 2.4 - 1e-9);
        if (i > 0) {
            EXPECT_GT(first[i].start, first[i - 1].end + 0.25);
        }
        EXPECT_EQ(first[i].start, second[i].start);
        EXPECT_EQ(first[i].end, second[i].end);
        EXPECT_EQ(first[i].scale, second[i].scale);
        // Both runs give the same times and scales, but each run must give every segment a
        // different identifier.
        EXPECT_NE(first[i].id, second[i].id);
    }
}

}  // namespace
}  // namespace lumivid
