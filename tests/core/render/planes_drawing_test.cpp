#include "core/media/decoded_picture.h"
#include "core/media/yuv_convert.h"
#include "core/render/frame_renderer.h"
#include "core/render/source_shrink.h"
#include "render_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace lumivid {
namespace {

// 4:2:0 planes of noise, so a pixel read from the wrong place or converted with the wrong chroma
// sample shows at once. The planes' rows are padded past their width, as a decoder's are.
YuvPicture noisePlanes(int width, int height, YuvColorSpace colorSpace, unsigned seed) {
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = (height + 1) / 2;
    const std::ptrdiff_t yStride = width + 13;
    const std::ptrdiff_t cStride = chromaWidth + 7;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<std::size_t>(yStride * height + 2 * cStride * chromaHeight));
    std::mt19937 random(seed);
    for (auto& byte : *bytes) byte = static_cast<std::uint8_t>(random() % 256);
    const std::uint8_t* y = bytes->data();
    const std::uint8_t* u = y + yStride * height;
    const std::uint8_t* v = u + cStride * chromaHeight;
    YuvPicture picture;
    picture.planes = {y, u, v, yStride, cStride, cStride};
    picture.size = QSize(width, height);
    picture.colorSpace = colorSpace;
    picture.owner = bytes;
    return picture;
}

// Where two frames of one size first differ and by how much at most, per channel: "" when equal.
std::string difference(const QImage& a, const QImage& b) {
    int most = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p == q) continue;
            if (first.x() < 0) first = QPoint(x, y);
            for (const int shift : {0, 8, 16, 24})
                most = std::max(most, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    }
    if (first.x() < 0) return "";
    return "first at (" + std::to_string(first.x()) + ", " + std::to_string(first.y()) + "), up to " +
           std::to_string(most) + " per channel";
}

struct DrawCase {
    std::string name;
    QSize source;
    QSize canvas;
    FillMode fill = FillMode::fit;
    double zoom = 1;  // over the whole reel
    QSize camera;     // none when empty
    YuvColorSpace colorSpace;
};

// The frames drawn from the decoder's planes against the frames drawn the way decoded video was
// drawn before: the whole picture converted to BGRA first. Every pixel the drawing reads is
// converted by the same integer arithmetic in both, so no rounding differs anywhere and the
// frames must be equal, not merely close.
// The planes are shrunk without first converting the whole part, yet the pixels and the part to
// sample are those of shrinking its converted copy: odd sides (the last row and column pair with
// themselves), a part at the picture's edge, one or several halvings, and a picture one pixel
// wide, which nothing halves.
TEST(PlanesDrawingTest, PlanesShrinkToThePixelsOfTheirConvertedCopy) {
    const YuvColorSpace hd{YuvMatrix::bt709, YuvRange::limited};
    const struct {
        const char* name;
        QSize size;
        QRectF part;
        double scale;
    } cases[] = {
        {"odd sides, halved once", {203, 77}, {10.5, 4.25, 181, 65}, 0.3},
        {"the whole picture, halved three times", {203, 77}, {0, 0, 203, 77}, 0.1},
        {"even sides at the edge", {64, 48}, {40.7, 30.2, 23.3, 17.8}, 0.45},
        {"one pixel wide", {1, 48}, {0, 3, 1, 40}, 0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const YuvPicture planes = noisePlanes(c.size.width(), c.size.height(), hd, 3);
        QImage copy(c.size, QImage::Format_RGB32);
        for (int y = 0; y < c.size.height(); ++y) {
            convertYuv420RowToBgra(planes.planes, y, 0, c.size.width(), reinterpret_cast<std::uint32_t*>(copy.scanLine(y)),
                                   hd);
        }
        const DrawSource expected = shrinkForScale(copy, c.part, c.scale, c.scale);
        const QImage expectedImage = expected.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const auto shrunk = shrinkForScale(planes, c.part, c.scale, c.scale);
        ASSERT_TRUE(shrunk.has_value());
        const QImage shrunkImage = shrunk->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // The copy's own shrinking samples from its full size where the part is one pixel wide.
        const QPointF offset = expected.image.size() == copy.size()
                                   ? (c.part.toAlignedRect().adjusted(-1, -1, 1, 1) & copy.rect()).topLeft()
                                   : QPointF();
        EXPECT_EQ(shrunk->rect.translated(offset), expected.rect);
        if (expected.image.size() == copy.size()) {
            const QRect region = c.part.toAlignedRect().adjusted(-1, -1, 1, 1) & copy.rect();
            EXPECT_EQ(difference(shrunkImage, expectedImage.copy(region)), "");
        } else {
            ASSERT_EQ(shrunkImage.size(), expectedImage.size());
            EXPECT_EQ(difference(shrunkImage, expectedImage), "");
        }
    }
}

TEST(PlanesDrawingTest, FramesDrawnFromPlanesEqualFramesDrawnFromTheirBgraCopy) {
    const YuvColorSpace hd{YuvMatrix::bt709, YuvRange::limited};
    const std::vector<DrawCase> cases{
        {"drawn small (the part is shrunk first)", {291, 181}, {160, 90}, FillMode::fit, 1, {}, hd},
        {"drawn at 0.5 to 1 (read straight from the planes)", {291, 181}, {320, 180}, FillMode::fit, 1, {}, hd},
        {"drawn larger than it is", {97, 61}, {320, 180}, FillMode::fit, 1, {}, hd},
        {"zoomed: only the visible part is read", {291, 181}, {320, 180}, FillMode::fit, 2.7, {}, hd},
        {"cropped to fill a tall canvas", {291, 181}, {120, 214}, FillMode::fill, 1, {}, hd},
        {"full range, BT.601", {290, 180}, {320, 180}, FillMode::fit, 1.3, {}, {YuvMatrix::bt601, YuvRange::full}},
        {"camera bubble shrunk from a larger picture", {291, 181}, {320, 180}, FillMode::fit, 1, {211, 121}, hd},
        {"camera bubble from a small picture", {291, 181}, {640, 360}, FillMode::fit, 1.5, {45, 37}, hd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;  // the default look: gradient, shadow, round corners, pointer
        settings.showCamera = !c.camera.isEmpty();
        if (c.zoom > 1) settings.zooms = {ZoomSegment{Uuid::random(), 0, 10, c.zoom}};
        const RecordingEvents events =
            test::makeEvents(10, {{0, 0.2, 0.3}, {5, 0.71, 0.64}, {10, 0.4, 0.8}}, {{2.0, 0.5, 0.5}});
        const FrameRenderer renderer(settings, QSizeF(c.source), events, std::nullopt, c.fill);

        const DecodedPicture screen(noisePlanes(c.source.width(), c.source.height(), c.colorSpace, 1));
        const DecodedPicture camera = c.camera.isEmpty()
                                          ? DecodedPicture()
                                          : DecodedPicture(noisePlanes(c.camera.width(), c.camera.height(), hd, 2));
        const DecodedPicture screenCopy(screen.toImage());
        const DecodedPicture cameraCopy(camera.toImage());
        for (const double t : {0.0, 2.1, 4.37}) {
            QImage fromPlanes(c.canvas, QImage::Format_ARGB32_Premultiplied);
            QImage fromCopy(c.canvas, QImage::Format_ARGB32_Premultiplied);
            renderer.render(screen, camera.isNull() ? nullptr : &camera, t, fromPlanes);
            renderer.render(screenCopy, cameraCopy.isNull() ? nullptr : &cameraCopy, t, fromCopy);
            EXPECT_EQ(difference(fromPlanes, fromCopy), "") << "at " << t << " s";
        }
    }
}

}  // namespace
}  // namespace lumivid
