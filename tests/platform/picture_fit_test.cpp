/*
 * Tests fittedRect and fitPicture, which scale a picture into a target while keeping its
 * proportions and centring it, and isRecordableWindow, which decides which windows may be offered
 * for recording. Each test lists its cases with the expected rectangle, pixels or keep decision.
 */
#include <vector>

#include <gtest/gtest.h>

#include "platform/screen/picture_fit.h"
#include "platform/screen/window_filter.h"

namespace lumivid {
namespace {

TEST(PictureFitTest, FittedRectKeepsProportionsCentred) {
    struct Case {
        QSize source;
        QSize target;
        QRect expected;
    };
    for (const Case& c :
         {Case{{640, 240}, {320, 240}, {0, 60, 320, 120}}, Case{{320, 480}, {320, 240}, {80, 0, 160, 240}},
          Case{{160, 120}, {320, 240}, {0, 0, 320, 240}}, Case{{0, 120}, {320, 240}, {}}}) {
        // 640×240 into 320×240 halves by width to 320×120, at y = (240−120)/2 = 60. 320×480 halves
        // by height to 160×240, at x = 80. 160×120 doubles to fill the target. A zero width gives
        // an empty rect.
        EXPECT_EQ(fittedRect(c.source, c.target), c.expected) << c.source.width() << "x" << c.source.height();
    }
}

TEST(PictureFitTest, FitsAndBlacksOutTheRest) {
    // A 2 × 1 picture, left red, right blue, into 4 × 4: rows 1 and 2 hold it, the rest is black.
    const std::vector<uint32_t> source = {0xFFFF0000u, 0xFF0000FFu};
    std::vector<uint32_t> target(16, 0xFFFFFFFFu);
    // Each picture is given as data, width, height and bytes per row: 2 pixels × 4 = 8 and 4 × 4 =
    // 16. The target starts white, so any pixel left untouched would show.
    fitPicture({reinterpret_cast<const uint8_t*>(source.data()), 2, 1, 8},
               {reinterpret_cast<uint8_t*>(target.data()), 4, 4, 16});
    for (int x = 0; x < 4; ++x) {
        // 2×1 fits 4×4 as 4×2 at y = 1, which leaves rows 0 and 3 to be blacked out.
        EXPECT_EQ(target[static_cast<size_t>(x)], 0u);
        EXPECT_EQ(target[static_cast<size_t>(12 + x)], 0u);
    }
    // The end pixels of row 1 keep the pure source colours.
    EXPECT_EQ(target[4], 0xFFFF0000u);
    EXPECT_EQ(target[7], 0xFF0000FFu);
    // Between the two, a blend.
    EXPECT_NE(target[5], 0xFFFF0000u);
    EXPECT_NE(target[5], 0xFF0000FFu);
}

// The cases give the rules. A window is kept only if it is wider than 160 and taller than 120, is
// normal and on screen, has an application name, and belongs to a process other than `self`.
// Process id 0 is kept.
TEST(WindowFilterTest, KeepsNormalLargeNamedWindowsOfOthers) {
    const int64_t self = 100;
    struct Case {
        const char* name;
        WindowCandidate candidate;
        bool kept;
    };
    auto window = [](QRect frame, std::string app, int64_t pid) {
        WindowCandidate c;
        c.info.frame = frame;
        c.info.appName = std::move(app);
        c.info.processId = pid;
        return c;
    };
    WindowCandidate dock = window({0, 0, 800, 600}, "Panel", 7);
    dock.normal = false;
    WindowCandidate minimised = window({0, 0, 800, 600}, "Editor", 7);
    minimised.onScreen = false;
    const std::vector<Case> cases = {
        {"normal", window({0, 0, 161, 121}, "Editor", 7), true},
        {"unknown process", window({0, 0, 800, 600}, "Editor", 0), true},
        {"160 wide", window({0, 0, 160, 600}, "Editor", 7), false},
        {"120 tall", window({0, 0, 800, 120}, "Editor", 7), false},
        {"ours", window({0, 0, 800, 600}, "Lumivid", self), false},
        {"no application name", window({0, 0, 800, 600}, "", 7), false},
        {"dock", dock, false},
        {"minimised", minimised, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isRecordableWindow(c.candidate, self), c.kept) << c.name;
}

}  // namespace
}  // namespace lumivid
