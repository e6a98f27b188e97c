#include "core/render/frame_shadow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <QImage>

#include "core/render/backdrop.h"
#include "core/render/frame_renderer.h"
#include "core/render/frame_stage.h"
#include "core/render/picture_pool.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

// The largest difference of any channel of any pixel.
int maxChannelDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            most = std::max({most, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                             std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return most;
}

struct ShadowCase {
    std::string name;
    QSize canvas;
    QSizeF source;
    double padding = 0;
    double cornerRadius = 0;
    double shadow = 0;
    ShadowDrawing made = ShadowDrawing::ninePiece;
};

// The backdrop with the frame's shadow of `settings`, drawn both ways.
struct Drawn {
    QImage pieces;
    QImage whole;
    ShadowDrawing made = ShadowDrawing::ninePiece;
};

Drawn drawBoth(const ShadowCase& c) {
    ProjectSettings settings;
    settings.padding = c.padding;
    settings.cornerRadius = c.cornerRadius;
    settings.shadow = c.shadow;
    settings.showCamera = false;
    const FrameRenderer renderer(settings, c.source, test::restingPointer(0.5, 0.5));
    const FrameGeometry g = renderer.geometry(c.source, c.canvas, 0);
    const QImage backdrop = Backdrop::draw(settings, std::nullopt, c.canvas);
    auto pictures = PicturePool::create(0);
    Drawn drawn;
    drawn.pieces = QImage(c.canvas, QImage::Format_ARGB32_Premultiplied);
    drawn.made = drawFrameShadow(backdrop, drawn.pieces, g, *pictures, ShadowDrawing::ninePiece);
    drawn.whole = FrameStage::drawBase(g, backdrop, *pictures, ShadowDrawing::wholeBlur);
    return drawn;
}

// The shadow put together from pieces is the whole blur's, for every canvas shape and size and
// a spread of looks: padding from none to wide, square to strongly rounded corners,
// faint to strong shadows, and frames too small for pieces, which are blurred whole.
TEST(FrameShadowTest, PiecesMatchTheWholeBlur) {
    const QSizeF wide(1920, 1080);
    const QSizeF tall(1080, 1920);
    const ShadowCase cases[] = {
        {"16:9 1080p default look", {1920, 1080}, wide, 0.075, 20, 0.65},
        {"16:9 1080p no padding", {1920, 1080}, wide, 0, 20, 0.65},
        {"16:9 1080p square corners, faint", {1920, 1080}, wide, 0.07, 0, 0.3},
        {"16:9 1080p round corners, strong", {1920, 1080}, wide, 0.2, 60, 1.0},
        {"16:9 preview", {1600, 900}, wide, 0.08, 22, 0.7},
        {"16:9 4K", {3840, 2160}, wide, 0.045, 10, 0.5},
        {"16:9 small", {320, 180}, wide, 0.075, 20, 0.65},
        {"9:16 1080p", {1080, 1920}, wide, 0.075, 20, 0.85},
        {"9:16 tall recording", {1080, 1920}, tall, 0.07, 18, 0.8},
        {"9:16 small", {180, 320}, tall, 0.1, 12, 0.65},
        {"1:1 1080p", {1080, 1080}, wide, 0.07, 12, 0.3},
        {"1:1 small", {240, 240}, tall, 0.05, 30, 1.0},
        {"frame too small for pieces", {200, 200}, wide, 0.4, 20, 0.65, ShadowDrawing::wholeBlur},
    };
    for (const ShadowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawn drawn = drawBoth(c);
        EXPECT_EQ(drawn.made, c.made);
        // No tolerance: the pieces are the whole blur's pixels, bit for bit. The stretch keeps the
        // small picture's far edges in the same place of the blur's blocks as on the canvas, so
        // every coverage value is the same, and the blend rounds as QPainter's does.
        EXPECT_EQ(maxChannelDifference(drawn.pieces, drawn.whole), 0);
    }
}

}  // namespace
}  // namespace lumivid
