/*
 * Checks FrameRenderer::geometry, which turns a recording size, a canvas size and a time into a
 * FrameGeometry: where the frame lands, the look's lengths in canvas pixels, the camera bubble's
 * place, and the window of the recording shown under a zoom or in fill mode. Each test builds a
 * renderer from ProjectSettings, the recording's size and pointer events, sometimes with a fill
 * mode or RenderOptions, and then asks for geometry at one or more times. The expected values are
 * worked out by hand, mostly for a 1440 × 900 recording on a 1920 × 1080 canvas.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/render/frame_renderer.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::restingPointer;

// One expected layout: view is the size of the recording's part that is shown, in recording
// pixels, and frame is where that view lands on the canvas in whole pixels.
struct FrameCase {
    std::string name;
    ProjectSettings settings;
    FillMode fill;
    QSizeF screen;
    QSize canvas;
    QSizeF view;
    QRect frame;  // top-left origin
    double cornerRadius;
};

// Default settings with only the padding changed; padding is a fraction of the canvas, as the 0
// and 0.6 below show.
ProjectSettings withPadding(double padding) {
    ProjectSettings settings;
    settings.padding = padding;
    return settings;
}

TEST(FrameGeometryTest, PlacesTheFrame) {
    // Default: the 81-pixel margin is 0.075 of 1080, the height is 1080 − 162 = 918, the width is
    // 918 × 1.6 = 1468.8 → 1469, and x is (1920 − 1469) / 2 = 225.5 → 226. Fill: 900 × 1080 / 1920
    // = 506.25 → 506 columns, drawn 506 × 1920 / 900 = 1079.5 → 1079 wide. Padding 0.6 leaves no
    // room, so a 16 × 10 frame is centred at ((1920 − 16) / 2, (1080 − 10) / 2), with radius 5,
    // half its height. At 640 × 360 every length is a third.
    const std::vector<FrameCase> cases{
        {"default look, 1440 × 900 on 1920 × 1080",
         ProjectSettings{},
         FillMode::fit,
         {1440, 900},
         {1920, 1080},
         {1440, 900},
         QRect(226, 81, 1469, 918),
         20},
        {"fill mode on a tall canvas without padding",
         withPadding(0),
         FillMode::fill,
         {1440, 900},
         {1080, 1920},
         {506, 900},
         QRect(0, 0, 1079, 1920),
         20},
        {"padding leaving less than 10 pixels",
         withPadding(0.6),
         FillMode::fit,
         {1440, 900},
         {1920, 1080},
         {1440, 900},
         QRect(952, 535, 16, 10),
         5},
        {"small canvas scales the corner radius",
         ProjectSettings{},
         FillMode::fit,
         {1440, 900},
         {640, 360},
         {1440, 900},
         QRect(75, 27, 490, 306),
         20.0 / 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fifth argument picks the fill mode; time 0 with no pointer events, so no zoom or pan
        // is in play.
        const FrameRenderer renderer(c.settings, c.screen, RecordingEvents{}, std::nullopt, c.fill);
        const FrameGeometry g = renderer.geometry(c.screen, c.canvas, 0);
        EXPECT_EQ(g.view, c.view);
        EXPECT_EQ(g.frame, c.frame);
        EXPECT_NEAR(g.cornerRadius, c.cornerRadius, 1e-9);
    }
}

// The look's lengths are given for a 1080-pixel short side: rendered smaller or larger, or on a
// tall canvas, the same look is the same picture scaled, its shadows as strong.
TEST(FrameGeometryTest, TheLookScalesWithTheCanvasShortSide) {
    // The 1080 × 1920 and 1080 × 1080 canvases have a short side of 1080, so their ratio is 1, the
    // same as the full-size canvas.
    const FrameRenderer renderer(ProjectSettings{}, {1440, 900}, RecordingEvents{});
    const FrameGeometry full = renderer.geometry({1440, 900}, {1920, 1080}, 0);
    ASSERT_GT(full.padding, 0);
    ASSERT_GT(full.shadowAlpha, 0);
    ASSERT_GT(full.bubbleSide, 0);
    const QSize canvases[] = {{1280, 720}, {640, 360}, {3840, 2160}, {1080, 1920}, {1080, 1080}};
    for (const QSize canvas : canvases) {
        SCOPED_TRACE(std::to_string(canvas.width()) + " x " + std::to_string(canvas.height()));
        const double ratio = std::min(canvas.width(), canvas.height()) / 1080.0;
        const FrameGeometry g = renderer.geometry({1440, 900}, canvas, 0);
        EXPECT_NEAR(g.padding, ratio * full.padding, 1e-9);
        EXPECT_NEAR(g.cornerRadius, ratio * full.cornerRadius, 1e-9);
        EXPECT_NEAR(g.shadowOffset, ratio * full.shadowOffset, 1e-9);
        EXPECT_NEAR(g.shadowSigma, ratio * full.shadowSigma, 1e-9);
        EXPECT_DOUBLE_EQ(g.shadowAlpha, full.shadowAlpha);
        // Only the bubble's side gets a whole pixel of slack; in the bubble test it comes out as
        // the whole number 259, so it is rounded.
        EXPECT_NEAR(g.bubbleSide, ratio * full.bubbleSide, 1.0);
        EXPECT_NEAR(g.ringWidth, ratio * full.ringWidth, 1e-9);
        EXPECT_NEAR(g.bubbleShadowOffset, ratio * full.bubbleShadowOffset, 1e-9);
        EXPECT_NEAR(g.bubbleShadowSigma, ratio * full.bubbleShadowSigma, 1e-9);
        EXPECT_FALSE(g.cropped) << "no zoom, the whole recording";
        EXPECT_TRUE(QRect(QPoint(0, 0), canvas).contains(g.frame)) << "the frame lies on the canvas";
    }
}

// A stronger shadow setting gives a darker shadow, never more than black; a setting of about
// nothing gives none. The shadow always falls downwards.
TEST(FrameGeometryTest, ShadowFollowsItsSetting) {
    // Holds the last shadow alpha so that each stronger setting is checked against the weaker one
    // before it; the setting of 50 checks that alpha stays at 1 or less.
    double previous = 0;
    for (const double shadow : {0.0, 0.01, 0.2, 0.65, 1.0, 2.0, 50.0}) {
        SCOPED_TRACE(shadow);
        ProjectSettings settings;
        settings.shadow = shadow;
        const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
        const FrameGeometry g = renderer.geometry({1440, 900}, {1920, 1080}, 0);
        // The threshold includes 0.01 itself: that setting must give an alpha of exactly 0.
        if (shadow <= 0.01) {
            EXPECT_EQ(g.shadowAlpha, 0.0);
            continue;
        }
        EXPECT_GT(g.shadowAlpha, 0.0);
        EXPECT_GE(g.shadowAlpha, previous);
        EXPECT_LE(g.shadowAlpha, 1.0);
        EXPECT_GT(g.shadowOffset, 0.0);
        EXPECT_GT(g.shadowSigma, 0.0);
        previous = g.shadowAlpha;
    }
    // At this point, previous holds the alpha for the setting of 50.
    EXPECT_GT(previous, 0.5) << "a strong setting is a strong shadow";
}

struct BubbleCase {
    std::string name;
    CamCorner corner;
    CamShape shape;
    QRectF bubble;  // top-left origin
};

// Side 259 and margin 37.8 = 0.035 × 1080; right x = 1920 − 37.8 − 259 = 1623.2, bottom y = 1080 −
// 37.8 − 259 = 783.2.
TEST(FrameGeometryTest, PlacesTheCameraBubble) {
    // D = 259, margin 37.8 on a 1920 × 1080 canvas.
    const std::vector<BubbleCase> cases{
        {"bottom right circle", CamCorner::bottomRight, CamShape::circle, {1623.2, 783.2, 259, 259}},
        {"bottom left", CamCorner::bottomLeft, CamShape::circle, {37.8, 783.2, 259, 259}},
        {"top left rounded", CamCorner::topLeft, CamShape::rounded, {37.8, 37.8, 259, 259}},
        {"top right", CamCorner::topRight, CamShape::circle, {1623.2, 37.8, 259, 259}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        settings.camCorner = c.corner;
        settings.camShape = c.shape;
        const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
        const FrameGeometry g = renderer.geometry({1440, 900}, {1920, 1080}, 0);
        EXPECT_EQ(g.bubbleSide, 259);
        EXPECT_NEAR(g.bubble.x(), c.bubble.x(), 1e-9);
        EXPECT_NEAR(g.bubble.y(), c.bubble.y(), 1e-9);
        EXPECT_EQ(g.bubble.size(), c.bubble.size());
        if (c.shape == CamShape::circle) {
            EXPECT_DOUBLE_EQ(g.bubbleRadius, g.bubbleSide / 2.0) << "a circle";
        } else {
            EXPECT_GT(g.bubbleRadius, 0.0) << "rounded corners";
            EXPECT_LT(g.bubbleRadius, g.bubbleSide / 4.0) << "a rounded square, not a circle";
        }
        EXPECT_GT(g.ringWidth, 0.0);
        EXPECT_GT(g.bubbleShadowOffset, 0.0) << "its shadow falls downwards";
    }
}

// A part of the canvas kept clear (a badge drawn over the picture) moves the bubble along its
// side until it is as far from that part as it would be from the edge; elsewhere it stays put.
TEST(FrameGeometryTest, TheCameraBubbleKeepsClearOfThePartAskedFor) {
    // Worked cases: a badge from 0.8 × 1080 = 864 down puts the bubble at 864 − 37.8 − 259 =
    // 567.2. The bubble on the left spans x 37.8 to 296.8 and misses the badge, which starts at
    // 0.7 × 1920 = 1344. A top badge ends at 216, so the bubble goes to 216 + 37.8. A part
    // starting at 108 would need y = 108 − 37.8 − 259 = −188.8, and the bubble is expected at 0,
    // the canvas top.
    struct ClearCase {
        std::string name;
        CamCorner corner;
        QRectF clear;   // fractions of the canvas
        double bubbleY; // top-left origin; D = 259, margin 37.8 on a 1920 × 1080 canvas
    };
    const std::vector<ClearCase> cases{
        {"nothing kept clear", CamCorner::bottomRight, QRectF(), 783.2},
        {"bottom right under a badge", CamCorner::bottomRight, QRectF(0.7, 0.8, 0.3, 0.2), 864 - 37.8 - 259},
        {"bottom left beside it", CamCorner::bottomLeft, QRectF(0.7, 0.8, 0.3, 0.2), 783.2},
        {"top right far above it", CamCorner::topRight, QRectF(0.7, 0.8, 0.3, 0.2), 37.8},
        {"top right under a top badge", CamCorner::topRight, QRectF(0.7, 0.0, 0.3, 0.2), 216 + 37.8},
        {"a part too tall to clear", CamCorner::bottomRight, QRectF(0.7, 0.1, 0.3, 0.9), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        settings.camCorner = c.corner;
        RenderOptions options;
        options.cameraClear = c.clear;
        // The RenderOptions take the fill mode's place and carry the part to keep clear.
        const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{}, std::nullopt, options);
        const FrameGeometry g = renderer.geometry({1440, 900}, {1920, 1080}, 0);
        EXPECT_EQ(g.bubbleSide, 259);
        EXPECT_NEAR(g.bubble.y(), c.bubbleY, 1e-9);
        const bool right = c.corner == CamCorner::topRight || c.corner == CamCorner::bottomRight;
        EXPECT_NEAR(g.bubble.x(), right ? 1623.2 : 37.8, 1e-9) << "it keeps to its side";
    }
}

// A zoom of 2 from 0 to 10 s around a pointer at rest in the middle gives half the recording, 720
// × 450, centred on (720, 450). screenToView maps that window back to the full 1440 × 900 view,
// and viewToCanvas puts the view's origin at the frame's top-left corner, (226, 81).
TEST(FrameGeometryTest, ZoomWindowAndViewPositions) {
    ProjectSettings settings;
    settings.zooms = {ZoomSegment{Uuid::random(), 0, 10, 2}};
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.5, 0.5));
    const FrameGeometry g = renderer.geometry({1440, 900}, {1920, 1080}, 5);
    EXPECT_TRUE(g.cropped);
    EXPECT_EQ(g.window, QRectF(360, 225, 720, 450));
    EXPECT_EQ(g.screenToView({720, 450}), QPointF(720, 450));  // the pointer at the middle
    EXPECT_EQ(g.screenToView({360, 225}), QPointF(0, 0));      // a click at (0.25, 0.25)
    EXPECT_EQ(g.viewToCanvas({0, 0}), QPointF(226, 81));
}

// Without padding, the tall canvas shows a 506-pixel-wide window that is panned across the
// 1440-wide recording to follow the pointer.
TEST(FrameGeometryTest, FillModePansInsideTheRecording) {
    ProjectSettings settings = withPadding(0);
    // The pointer rests near the right edge, then crosses to the far left.
    const FrameRenderer renderer(settings, {1440, 900},
                                 test::makeEvents(20, {{0, 0.98, 0.5}, {8, 0.98, 0.5}, {9, 0.01, 0.5}}), std::nullopt,
                                 FillMode::fill);
    // At 7 s the pointer is at x = 0.98 × 1440 ≈ 1411; a window centred there would reach past
    // 1664, so it is held with its right edge at 1440.
    const FrameGeometry atRight = renderer.geometry({1440, 900}, {1080, 1920}, 7);
    EXPECT_NEAR(atRight.window.right(), 1440, 0.5);  // held at the recording's right edge
    const FrameGeometry atLeft = renderer.geometry({1440, 900}, {1080, 1920}, 19);
    EXPECT_NEAR(atLeft.window.left(), 0, 0.5);
    // Across the whole 20 s in 0.05 s steps, the window never leaves the recording and never
    // changes size.
    for (double t = 0; t < 20; t += 0.05) {
        const FrameGeometry g = renderer.geometry({1440, 900}, {1080, 1920}, t);
        ASSERT_GE(g.window.left(), -1e-9) << t;
        ASSERT_LE(g.window.right(), 1440 + 1e-9) << t;
        ASSERT_EQ(g.window.size(), QSizeF(506, 900)) << t;
    }
    // It glides: as the pointer arrives on the left, the window is still on its way.
    const FrameGeometry moving = renderer.geometry({1440, 900}, {1080, 1920}, 9.0);
    EXPECT_GT(moving.window.left(), 100);
    EXPECT_LT(moving.window.right(), 1400);
}

}  // namespace
}  // namespace lumivid
