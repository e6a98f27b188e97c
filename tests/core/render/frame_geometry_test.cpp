#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/render/frame_renderer.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::restingPointer;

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

ProjectSettings withPadding(double padding) {
    ProjectSettings settings;
    settings.padding = padding;
    return settings;
}

TEST(FrameGeometryTest, PlacesTheFrame) {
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
        const FrameRenderer renderer(c.settings, c.screen, RecordingEvents{}, std::nullopt, c.fill);
        const FrameGeometry g = renderer.geometry(c.screen, c.canvas, 0);
        EXPECT_EQ(g.view, c.view);
        EXPECT_EQ(g.frame, c.frame);
        EXPECT_NEAR(g.cornerRadius, c.cornerRadius, 1e-9);
    }
}

TEST(FrameGeometryTest, DefaultLookDetails) {
    const FrameRenderer renderer(ProjectSettings{}, {1440, 900}, RecordingEvents{});
    const FrameGeometry g = renderer.geometry({1440, 900}, {1920, 1080}, 0);
    EXPECT_DOUBLE_EQ(g.padding, 81);
    EXPECT_EQ(g.content, QSizeF(1758, 918));
    EXPECT_NEAR(g.shadowAlpha, 0.3575, 1e-12);
    EXPECT_DOUBLE_EQ(g.shadowOffset, 14);
    EXPECT_DOUBLE_EQ(g.shadowSigma, 26);
    EXPECT_FALSE(g.cropped);
}

struct BubbleCase {
    std::string name;
    CamCorner corner;
    CamShape shape;
    QRectF bubble;  // top-left origin
    double radius;
};

TEST(FrameGeometryTest, PlacesTheCameraBubble) {
    // D = 259, margin 37.8 on a 1920 × 1080 canvas.
    const std::vector<BubbleCase> cases{
        {"bottom right circle", CamCorner::bottomRight, CamShape::circle, {1623.2, 783.2, 259, 259}, 129.5},
        {"bottom left", CamCorner::bottomLeft, CamShape::circle, {37.8, 783.2, 259, 259}, 129.5},
        {"top left rounded", CamCorner::topLeft, CamShape::rounded, {37.8, 37.8, 259, 259}, 51.8},
        {"top right", CamCorner::topRight, CamShape::circle, {1623.2, 37.8, 259, 259}, 129.5},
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
        EXPECT_NEAR(g.bubbleRadius, c.radius, 1e-9);
        EXPECT_NEAR(g.ringWidth, 4.32, 1e-9);
        EXPECT_NEAR(g.bubbleShadowOffset, 8.64, 1e-9);
        EXPECT_NEAR(g.bubbleShadowSigma, 15.12, 1e-9);
    }
}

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

TEST(FrameGeometryTest, FillModePansInsideTheRecording) {
    ProjectSettings settings = withPadding(0);
    // The pointer rests near the right edge, then crosses to the far left.
    const FrameRenderer renderer(settings, {1440, 900},
                                 test::makeEvents(20, {{0, 0.98, 0.5}, {8, 0.98, 0.5}, {9, 0.01, 0.5}}), std::nullopt,
                                 FillMode::fill);
    const FrameGeometry atRight = renderer.geometry({1440, 900}, {1080, 1920}, 7);
    EXPECT_NEAR(atRight.window.right(), 1440, 0.5);  // held at the recording's right edge
    const FrameGeometry atLeft = renderer.geometry({1440, 900}, {1080, 1920}, 19);
    EXPECT_NEAR(atLeft.window.left(), 0, 0.5);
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
