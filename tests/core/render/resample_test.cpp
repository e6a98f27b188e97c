/*
 * Tests the bilinear resampler and the shrinking that happens before small drawing. One test
 * requires the vector kernels and the plain loops to write identical pixels over a set of maps,
 * both source formats and both blend modes. Two tests check an identity map and the blending of
 * see-through pixels onto an under image. The shrink test checks that drawing scales of 0.5 and
 * above reuse the source, while smaller scales halve the part one or more times, each halved pixel
 * being the rounded mean of a 2 × 2 block.
 */
#include "core/render/resample.h"
#include "core/render/source_shrink.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace lumivid {
namespace {

// Random pixels for comparing kernels: about one in four gets a random alpha, and each channel is
// scaled by alpha / 255 so it never exceeds alpha, as premultiplied pixels require.
QImage noise(int width, int height, QImage::Format format, unsigned seed) {
    QImage image(width, height, format);
    std::mt19937 random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const auto a = static_cast<int>(random() % 4 == 0 ? random() % 256 : 255);
            const auto channel = [&] { return static_cast<int>(random() % 256) * a / 255; };
            row[x] = qRgba(channel(), channel(), channel(), a);
        }
    }
    return image;
}

// A named pair of axis maps. The cases show a step of 2.0 as "half size", a negative step as
// "mirrored" and {0, 1} as exact pixels.
struct MapCase {
    std::string name;
    AxisMap x;
    AxisMap y;
};

TEST(ResampleTest, VectorAndPlainLoopsDrawTheSamePixels) {
    const std::vector<MapCase> cases{
        {"slightly larger", {-3.2, 0.98}, {-1.7, 0.98}},
        {"half size", {0.3, 2.0}, {0.1, 2.03}},
        {"mirrored", {140.5, -0.73}, {-5, 0.73}},
        {"far outside: edges repeat", {-500, 1.0}, {300, 1.0}},
        {"exact pixels", {0, 1}, {0, 1}},
    };
    const QImage under = noise(130, 90, QImage::Format_ARGB32_Premultiplied, 7);
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        // 97 × 61 is odd on both axes, so maps that do not divide evenly reach the image's edge.
        const QImage source = noise(97, 61, format, 3);
        for (const auto& c : cases) {
            for (ResampleBlend blend : {ResampleBlend::replaceOverUnder, ResampleBlend::over}) {
                SCOPED_TRACE(c.name + (format == QImage::Format_RGB32 ? " RGB32" : " premultiplied") +
                             (blend == ResampleBlend::over ? " over" : " replace"));
                QImage fast = under.copy();
                QImage plain = under.copy();
                // An odd area, so the vector loops leave a tail to the plain ones.
                const ResampleTarget onFast{&fast, QRect(3, 2, 117, 83), blend, &under, &under, {5, 4}, 200};
                // A copy of the same target with only the output swapped, so the two runs differ
                // in nothing but the kernels.
                ResampleTarget onPlain = onFast;
                onPlain.out = &plain;
                resampleBilinear(source, c.x, c.y, onFast, ResampleKernels::fastest);
                resampleBilinear(source, c.x, c.y, onPlain, ResampleKernels::plain);
                // Equal bit for bit, not merely close.
                EXPECT_EQ(fast, plain);
                // The drawing must change the area, so a kernel that writes nothing cannot pass as
                // matching.
                EXPECT_NE(fast, under);
            }
        }
    }
}

TEST(ResampleTest, ExactPixelsAreCopied) {
    const QImage source = noise(40, 30, QImage::Format_ARGB32_Premultiplied, 11);
    QImage out(40, 30, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    resampleBilinear(source, {0, 1}, {0, 1},
                     {&out, out.rect(), ResampleBlend::replaceOverUnder, nullptr, nullptr, {}, 255});
    // With {0, 1} on both axes every output pixel falls exactly on a source pixel, so no blending
    // may alter it.
    EXPECT_EQ(out, source);
}

// Blue at alpha 128 over opaque red at 200: the red that shows through is 200 × (255 - 128) / 255
// ≈ 99, blue keeps its premultiplied 100, and the result is opaque.
TEST(ResampleTest, SeeThroughPixelsLandOnWhatIsUnder) {
    QImage source(4, 4, QImage::Format_ARGB32_Premultiplied);
    source.fill(qRgba(0, 0, 100, 128));  // half-transparent blue, premultiplied
    QImage under(8, 8, QImage::Format_ARGB32_Premultiplied);
    under.fill(qRgba(200, 0, 0, 255));
    QImage out(8, 8, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    // A step of 0.5 spreads the 4 × 4 source over all of the 8 × 8 output.
    resampleBilinear(source, {0, 0.5}, {0, 0.5},
                     {&out, out.rect(), ResampleBlend::replaceOverUnder, &under, nullptr, {}, 255});
    const QRgb px = out.pixel(3, 3);
    EXPECT_EQ(qAlpha(px), 255);
    EXPECT_NEAR(qRed(px), 200 * 127 / 255, 2);
    EXPECT_NEAR(qBlue(px), 100, 2);
}

TEST(ShrinkTest, SmallDrawingScalesAreAreaFiltered) {
    struct Case {
        std::string name;
        double scale;
        int halvings;
    };
    // An odd-sized part, so the last column and row pair with themselves.
    const QImage source = noise(203, 77, QImage::Format_ARGB32_Premultiplied, 5);
    const QRectF part(10, 4, 181, 65);
    for (const Case& c : {Case{"0.5 and above: untouched", 0.5, 0}, Case{"0.3: halved once", 0.3, 1},
                          Case{"0.2: halved twice", 0.2, 2}}) {
        SCOPED_TRACE(c.name);
        const DrawSource drawn = shrinkForScale(source, part, c.scale, c.scale);
        const int factor = 1 << c.halvings;
        EXPECT_NEAR(drawn.rect.width(), part.width() / factor, 1e-9);
        if (c.halvings == 0) {
            // With no halving, the returned image shares the source's pixels.
            EXPECT_EQ(drawn.image.constBits(), source.constBits());  // shared, not copied
            continue;
        }
        // The part with a pixel around it is what gets halved.
        const QRect region = part.toAlignedRect().adjusted(-1, -1, 1, 1);
        EXPECT_NEAR(drawn.rect.x(), (part.x() - region.x()) / factor, 1e-9);
        // The pixel-by-pixel check only covers a single halving, where each pixel is the mean of
        // one source block.
        if (c.halvings != 1) continue;
        // Rounded mean of a 2 × 2 block, with +2 rounding to the nearest. Region right is 9 + 183
        // - 1 = 191, so the block starting at 191 clamps x1 to 191 and the last column pairs with
        // itself.
        const auto mean = [&](int x, int y, int shift) {
            const int x1 = std::min(x + 1, region.right());
            const int y1 = std::min(y + 1, region.bottom());
            const auto channel = [&](int px, int py) {
                return static_cast<int>((reinterpret_cast<const QRgb*>(source.constScanLine(py))[px] >> shift) & 0xFF);
            };
            return (channel(x, y) + channel(x1, y) + channel(x, y1) + channel(x1, y1) + 2) / 4;
        };
        for (int y = 0; y < drawn.image.height(); ++y) {
            for (int x = 0; x < drawn.image.width(); ++x) {
                const QRgb got = reinterpret_cast<const QRgb*>(drawn.image.constScanLine(y))[x];
                for (int shift : {0, 8, 16, 24})
                    ASSERT_EQ(static_cast<int>((got >> shift) & 0xFF),
                              mean(region.x() + 2 * x, region.y() + 2 * y, shift))
                        << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace lumivid
