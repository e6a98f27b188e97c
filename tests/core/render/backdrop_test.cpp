#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/ci_color.h"
#include "core/render/backdrop.h"
#include "core/render/frame_renderer.h"
#include "core/render/presets.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::isColour;
using test::solidPicture;

ProjectSettings backdrop(BackgroundKind kind) {
    ProjectSettings settings;
    settings.background = kind;
    return settings;
}

TEST(BackdropCacheTest, DrawsOncePerCanvasSize) {
    struct Case {
        std::string name;
        std::vector<QSize> sizes;
        int draws;
    };
    const std::vector<Case> cases{
        {"one size twice", {{1920, 1080}, {1920, 1080}}, 1},
        {"a size in between", {{1920, 1080}, {1280, 720}, {1920, 1080}}, 3},
        {"one size many times", std::vector<QSize>(10, QSize(640, 360)), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRenderer renderer(ProjectSettings{}, {1440, 900}, RecordingEvents{});
        for (QSize size : c.sizes) {
            const QImage image = renderer.background(size);
            EXPECT_EQ(image.size(), size);
        }
        EXPECT_EQ(renderer.backdropDrawCount(), c.draws);
    }
}

TEST(BackdropCacheTest, FramesShareTheBackdropAndTheirStillParts) {
    ProjectSettings settings;
    settings.zooms = {ZoomSegment{Uuid::random(), 1, 3, 2}};
    const FrameRenderer renderer(settings, {1440, 900}, test::restingPointer(0.3, 0.6, 10, {{1.5, 0.3, 0.6}}));
    const QImage screen = solidPicture(1440, 900, QColor(90, 90, 90));
    const QImage cam = solidPicture(320, 240, Qt::green);
    QImage out(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (double t = 0; t < 4; t += 0.25) renderer.render(screen, &cam, t, out);
    EXPECT_EQ(renderer.backdropDrawCount(), 1);
    EXPECT_EQ(renderer.stageBuildCount(), 1);
    // A screen picture of another size moves the frame: the still parts are redrawn, the
    // backdrop is not.
    renderer.render(solidPicture(1000, 1000, Qt::gray), &cam, 0, out);
    EXPECT_EQ(renderer.backdropDrawCount(), 1);
    EXPECT_EQ(renderer.stageBuildCount(), 2);
}

TEST(BackdropTest, GradientIndexIsClamped) {
    struct Case {
        int index;
        int row;
    };
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{5, 5}, Case{13, 13}, Case{99, 13}}) {
        SCOPED_TRACE(c.index);
        ProjectSettings settings = backdrop(BackgroundKind::gradient);
        settings.gradientIndex = c.index;
        const QImage image = Backdrop::draw(settings, std::nullopt, {400, 300});
        // The bottom-right corner holds the end colour; the glow has faded out there.
        const QColor end = ciColor(Presets::gradients()[static_cast<std::size_t>(c.row)].b);
        EXPECT_TRUE(isColour(image.pixel(399, 299), end, 4));
    }
}

TEST(BackdropTest, GradientRunsFromTopLeftWithAGlow) {
    // Aurora, #6A11CB to #2575FC, on 1920 × 1080; the glow is centred at (422.4, 129.6) with
    // radius 1440 and fades from 0.2 white to nothing.
    const QImage image = Backdrop::draw(backdrop(BackgroundKind::gradient), std::nullopt, {1920, 1080});
    struct Case {
        std::string name;
        QPoint at;
        QColor colour;
    };
    const std::vector<Case> cases{
        // Start colour, the glow at 441 of its 1440 pixels: 0.139 white.
        {"top-left corner", {0, 0}, QColor(127, 50, 210)},
        // 0.196 of the way along the diagonal, under the glow's full 0.2 white.
        {"the glow's centre", {422, 129}, QColor(125, 80, 221)},
        // End colour, out of the glow's reach.
        {"bottom-right corner", {1919, 1079}, QColor(0x25, 0x75, 0xFC)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRgb pixel = image.pixel(c.at);
        EXPECT_TRUE(isColour(pixel, c.colour, 3)) << qRed(pixel) << "," << qGreen(pixel) << "," << qBlue(pixel);
    }
}

TEST(BackdropTest, SolidColourAndItsFallback) {
    struct Case {
        std::string hex;
        QColor colour;
    };
    for (const Case& c : {Case{"#3B1F2B", QColor(0x3B, 0x1F, 0x2B)}, Case{"not a colour", QColor(0, 0, 0)}}) {
        SCOPED_TRACE(c.hex);
        ProjectSettings settings = backdrop(BackgroundKind::solid);
        settings.solidHex = c.hex;
        const QImage image = Backdrop::draw(settings, std::nullopt, {64, 48});
        EXPECT_TRUE(isColour(image.pixel(0, 0), c.colour, 0));
        EXPECT_TRUE(isColour(image.pixel(63, 47), c.colour, 0));
    }
}

TEST(BackdropTest, DesktopWithoutAPictureIsTheGradient) {
    ProjectSettings settings = backdrop(BackgroundKind::wallpaper);
    settings.gradientIndex = 4;
    ProjectSettings gradient = settings;
    gradient.background = BackgroundKind::gradient;
    EXPECT_EQ(Backdrop::draw(settings, std::nullopt, {320, 180}), Backdrop::draw(gradient, std::nullopt, {320, 180}));
    EXPECT_EQ(Backdrop::draw(settings, QImage(), {320, 180}), Backdrop::draw(gradient, std::nullopt, {320, 180}));
}

// A 1600 × 1000 desktop picture: red rows on top, blue below.
QImage bandedPicture(int redRows) {
    QImage picture = solidPicture(1600, 1000, Qt::blue);
    for (int y = 0; y < redRows; ++y)
        for (int x = 0; x < 1600; ++x) picture.setPixel(x, y, qRgb(255, 0, 0));
    return picture;
}

TEST(BackdropTest, DesktopPictureCoversTheCanvasCentred) {
    ProjectSettings settings = backdrop(BackgroundKind::wallpaper);
    settings.wallpaperBlur = 0;
    // Scaled by 1.2 to 1920 × 1200 and moved up by 60: 60 canvas pixels are cut off at the top.
    const QColor darkRed(224, 0, 0);  // red under the 0.12 black veil
    const QColor darkBlue(0, 0, 224);
    const QImage cut = Backdrop::draw(settings, bandedPicture(50), {1920, 1080});
    EXPECT_TRUE(isColour(cut.pixel(960, 2), darkBlue, 2));
    const QImage shown = Backdrop::draw(settings, bandedPicture(100), {1920, 1080});
    EXPECT_TRUE(isColour(shown.pixel(960, 55), darkRed, 2));
    EXPECT_TRUE(isColour(shown.pixel(960, 65), darkBlue, 2));
}

TEST(BackdropTest, DesktopPictureIsBlurredWithTheCanvasHeight) {
    ProjectSettings settings = backdrop(BackgroundKind::wallpaper);
    // Left half black, right half white: the blur's width shows in the ramp across the middle.
    QImage picture = solidPicture(1600, 900, Qt::black);
    for (int y = 0; y < 900; ++y)
        for (int x = 800; x < 1600; ++x) picture.setPixel(x, y, qRgb(255, 255, 255));
    const auto rampWidth = [&](QSize canvas) {
        const QImage image = Backdrop::draw(settings, picture, canvas);
        const int y = canvas.height() / 2;
        int from = -1;
        int to = -1;
        for (int x = 0; x < canvas.width(); ++x) {
            const int g = qGreen(image.pixel(x, y));
            if (from < 0 && g > 0.1 * 224) from = x;
            if (to < 0 && g > 0.9 * 224) to = x;
        }
        return static_cast<double>(to - from) / canvas.width();
    };
    // Sigma 40 × 540 / 1080 = 20 on a 540-high canvas: a 10 %-90 % ramp of 2.56 sigma.
    EXPECT_NEAR(rampWidth({960, 540}) * 960, 2.56 * 20, 6);
    // Twice the height: twice the blur in pixels, on a canvas twice as wide.
    EXPECT_NEAR(rampWidth({1920, 1080}), rampWidth({960, 540}), 0.004);
}

TEST(WallpaperTest, LoadsAndShrinksTheDesktopPicture) {
    struct Case {
        std::string name;
        QSize picture;
        std::optional<QSize> loaded;
    };
    const std::vector<Case> cases{
        {"large", {3200, 2000}, QSize(1600, 1000)},
        {"tall and large", {1000, 4000}, QSize(400, 1600)},
        {"small", {1280, 800}, QSize(1280, 800)},
        {"none", {0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto provider = [&] {
            return c.picture.isEmpty() ? QImage() : solidPicture(c.picture.width(), c.picture.height(), Qt::red);
        };
        const std::optional<QImage> loaded = FrameRenderer::loadWallpaper(provider);
        ASSERT_EQ(loaded.has_value(), c.loaded.has_value());
        if (loaded) {
            EXPECT_EQ(loaded->size(), *c.loaded);
        }
    }
    EXPECT_FALSE(FrameRenderer::loadWallpaper(&FrameRenderer::noDesktopPicture));
    EXPECT_FALSE(FrameRenderer::loadWallpaper({}));
}

}  // namespace
}  // namespace lumivid
