/*
 * Tests FrameRenderer::outputSize, which turns an aspect choice, a source size and a ShortSide or
 * LongSide length into a frame size in whole pixels. Table-driven cases pin exact sizes for each
 * aspect, for both orientations of the source, and for a source whose height is zero or negative.
 * Other cases pin odd, zero, negative, NaN and huge lengths. A sweep then checks that every result
 * has even sides of at least two.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/render/frame_renderer.h"

namespace lumivid {
namespace {

// One table row: the name goes to SCOPED_TRACE so a failure names its case, and side is the length
// handed to ShortSide or LongSide.
struct SizeCase {
    std::string name;
    AspectRatio aspect;
    QSizeF source;
    double side;
    QSize expected;
};

// 1440 × 900 is 1.6 to 1, so original at a short side of 1080 gives 1080 × 1.6 = 1728 and at a
// long side of 1600 gives 1600 / 1.6 = 1000.
const QSizeF kLandscape(1440, 900);
const QSizeF kPortrait(900, 1440);

TEST(OutputSizeTest, FromTheShortSide) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each side is rounded through its half: at 1081 the wide height halves to 540.5, rounds to
    // 541 and gives 1082, while 1081 × 16 / 9 ≈ 1921.8 halves to 960.9 and gives 1922. Zero,
    // negative and NaN lengths fall to the 2 × 2 floor, 1e300 stops at 65536, and a source with no
    // height gets the wide size.
    const std::vector<SizeCase> cases{
        {"wide", AspectRatio::wide, kLandscape, 1080, {1920, 1080}},
        {"tall", AspectRatio::tall, kLandscape, 1080, {1080, 1920}},
        {"square", AspectRatio::square, kLandscape, 1080, {1080, 1080}},
        {"classic", AspectRatio::classic, kLandscape, 1080, {1440, 1080}},
        {"original landscape", AspectRatio::original, kLandscape, 1080, {1728, 1080}},
        {"original portrait", AspectRatio::original, kPortrait, 1080, {1080, 1728}},
        {"original without height", AspectRatio::original, QSizeF(1440, 0), 1080, {1920, 1080}},
        {"wide 720", AspectRatio::wide, kLandscape, 720, {1280, 720}},
        {"odd side rounds halves away from zero", AspectRatio::wide, kLandscape, 1081, {1922, 1082}},
        {"zero", AspectRatio::wide, kLandscape, 0, {2, 2}},
        {"negative", AspectRatio::tall, kLandscape, -50, {2, 2}},
        {"not a number", AspectRatio::square, kLandscape, nan, {2, 2}},
        {"huge", AspectRatio::square, kLandscape, 1e300, {65536, 65536}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameRenderer::outputSize(c.aspect, c.source, ShortSide{c.side}), c.expected);
    }
}

// The same choices sized from the long side: classic at 1600 gives 1600 × 3 / 4 = 1200, and a
// source of 300 × -1 falls back to the 16:9 size.
TEST(OutputSizeTest, FromTheLongSide) {
    const std::vector<SizeCase> cases{
        {"wide", AspectRatio::wide, kLandscape, 640, {640, 360}},
        {"tall", AspectRatio::tall, kLandscape, 640, {360, 640}},
        {"classic", AspectRatio::classic, kLandscape, 1600, {1600, 1200}},
        {"square", AspectRatio::square, kLandscape, 1600, {1600, 1600}},
        {"original landscape", AspectRatio::original, kLandscape, 1600, {1600, 1000}},
        {"original portrait", AspectRatio::original, kPortrait, 1600, {1000, 1600}},
        {"original without height", AspectRatio::original, QSizeF(300, -1), 640, {640, 360}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FrameRenderer::outputSize(c.aspect, c.source, LongSide{c.side}), c.expected);
    }
}

// Steps of 0.75 from -3 to 400 hit fractional, negative and zero lengths, and 1366 × 768 has no
// exact small ratio, so sides are rounded on every aspect and in both orientations.
TEST(OutputSizeTest, SidesAreAlwaysEvenAndAtLeastTwo) {
    for (AspectRatio aspect : allCases<AspectRatio>()) {
        for (double side = -3; side < 400; side += 0.75) {
            for (QSize size : {FrameRenderer::outputSize(aspect, QSizeF(1366, 768), ShortSide{side}),
                               FrameRenderer::outputSize(aspect, QSizeF(768, 1366), LongSide{side})}) {
                ASSERT_GE(size.width(), 2);
                ASSERT_GE(size.height(), 2);
                ASSERT_EQ(size.width() % 2, 0);
                ASSERT_EQ(size.height() % 2, 0);
            }
        }
    }
}

}  // namespace
}  // namespace lumivid
