/*
 * Checks gaussianBlur on premultiplied ARGB pictures. A blurred hard edge must follow the normal
 * curve's running total, and the clamp and transparent edge modes must differ at a white picture's
 * border. Blurring only alpha must leave the colour channels at zero and must give exactly what
 * blurring every channel gives for a black shadow. Very small and very large sigmas must leave
 * flat or untouched pictures unchanged.
 */
#include "core/render/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace lumivid {
namespace {

// Opaque white on the left of `edgeX`, transparent on the right.
QImage halfFilled(int width, int height, int edgeX) {
    // 0xFFFFFFFF is opaque white in premultiplied ARGB, and the filled transparent background is
    // all zero, so alpha alone tells how much white reached a pixel.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < edgeX; ++x) image.setPixel(x, y, 0xFFFFFFFFu);
    return image;
}

// Standard normal running total through erfc: Φ(x) = 0.5·erfc(−x/√2), so x = 0 gives 0.5 and large
// x approach 1.
double normalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

TEST(GaussianBlurTest, FollowsTheGaussianAcrossAnEdge) {
    for (double sigma : {1.2, 4.5, 15.0, 26.0}) {
        SCOPED_TRACE(sigma);
        const int edge = 200;
        QImage image = halfFilled(400, 400, edge);
        gaussianBlur(image, sigma, BlurEdge::transparent);
        for (double d : {-2.0, -1.0, -0.5, 0.0, 0.5, 1.0, 2.0}) {
            // Samples are taken a whole number of pixels from the edge; for sigma 4.5 and d =
            // −0.5, round(−2.25) = −2 gives x = 198, whose centre lies −1.5 px, or −0.33 sigma,
            // from the edge, so the expected alpha is 255·(1 − Φ(−0.33)) ≈ 161.
            const int x = edge + static_cast<int>(std::round(d * sigma));
            // Pixel x covers [x, x + 1): its centre lies x + 0.5 - edge from the edge.
            const double expected = 255 * (1 - normalCdf((x + 0.5 - edge) / sigma));
            // Row 200 lies 200 px from the top and bottom, more than seven sigmas even at 26, so
            // the transparent border adds nothing there; the tolerance is about 7.6 levels.
            EXPECT_NEAR(qAlpha(image.pixel(x, 200)), expected, 255 * 0.03) << "at " << d << " sigma";
        }
    }
}

TEST(GaussianBlurTest, EdgeModes) {
    // A white picture stays white when its edge repeats, and fades at its border when nothing
    // lies beyond.
    QImage clamped(40, 40, QImage::Format_ARGB32_Premultiplied);
    clamped.fill(Qt::white);
    QImage faded = clamped;
    gaussianBlur(clamped, 6, BlurEdge::clamp);
    gaussianBlur(faded, 6, BlurEdge::transparent);
    EXPECT_EQ(clamped.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(clamped.pixel(20, 20), 0xFFFFFFFFu);
    // At x = 0 the pixel centre is only 0.5 px in, so nearly half the horizontal kernel falls on
    // transparency: about Φ(0.5 / 6) · 255 ≈ 136.
    EXPECT_LT(qAlpha(faded.pixel(0, 20)), 160);
    // The centre lies over three sigmas from every border, so almost none of the kernel reaches
    // outside.
    EXPECT_GT(qAlpha(faded.pixel(20, 20)), 250);
}

TEST(GaussianBlurTest, AlphaOnlyLeavesTheColourChannels) {
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    for (int y = 10; y < 20; ++y)
        for (int x = 10; x < 20; ++x) image.setPixel(x, y, qRgba(0, 0, 0, 200));
    gaussianBlur(image, 3, BlurEdge::transparent, BlurChannels::alphaOnly);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) ASSERT_EQ(image.pixel(x, y) & 0xFFFFFF, 0u);
    // (8, 15) lies two pixels left of the square and gains alpha by spreading; the centre loses
    // some, since the square is only about three sigmas wide.
    EXPECT_GT(qAlpha(image.pixel(8, 15)), 0);
    EXPECT_LT(qAlpha(image.pixel(15, 15)), 200);
}

TEST(GaussianBlurTest, AlphaOnlyGivesWhatAllChannelsGiveForABlackShadow) {
    // Every path: a sampled kernel, box passes, and box passes on a copy shrunk by 2 and by 4.
    for (const double sigma : {1.5, 5.0, 12.0, 26.0}) {
        SCOPED_TRACE(sigma);
        QImage shadow(203, 151, QImage::Format_ARGB32_Premultiplied);
        shadow.fill(Qt::transparent);
        for (int y = 30; y < 121; ++y)
            for (int x = 41; x < 170; ++x) shadow.setPixel(x, y, qRgba(0, 0, 0, (x * 7 + y * 3) % 256));
        QImage all = shadow;
        gaussianBlur(shadow, sigma, BlurEdge::transparent, BlurChannels::alphaOnly);
        gaussianBlur(all, sigma, BlurEdge::transparent, BlurChannels::all);
        // Exact equality, not nearness: the alpha-only path must match every byte.
        EXPECT_EQ(shadow, all);
    }
}

TEST(GaussianBlurTest, TinyOrHugeSigmasAreHarmless) {
    QImage image = halfFilled(50, 50, 25);
    const QImage original = image;
    // Sigma 0.1 is expected to leave the hard edge untouched.
    gaussianBlur(image, 0.1, BlurEdge::clamp);
    EXPECT_EQ(image, original);

    QImage flat(50, 40, QImage::Format_ARGB32_Premultiplied);
    flat.fill(QColor(100, 120, 140));
    const QImage flatOriginal = flat;
    // With clamp the flat colour repeats beyond every border, so even an enormous spread averages
    // the same colour.
    gaussianBlur(flat, 1e12, BlurEdge::clamp);
    EXPECT_EQ(flat, flatOriginal);
}

}  // namespace
}  // namespace lumivid
