// The drawn frames, read back pixel by pixel: the geometry must land where it is meant to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/render/frame_renderer.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::boundingBox;
using test::coordinatePicture;
using test::isColour;
using test::isDark;
using test::isViolet;
using test::isWhite;
using test::makeEvents;
using test::plainLook;
using test::restingPointer;
using test::solidPicture;

// plainLook's backdrop reads as kBlue in these tests: pixels outside the frame are expected to be
// blue. kCanvas is the 1920 × 1080 canvas whose frame, (226, 81, 1469, 918), is worked out in the
// geometry tests.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kGreen(0, 255, 0);
const QColor kGrey(128, 128, 128);
const QSize kCanvas(1920, 1080);

struct PixelCase {
    std::string name;
    QPoint at;
    QColor colour;
};

// Reads each named pixel and checks it against its colour within isColour's default tolerance; on
// failure it prints the pixel's channels.
void expectPixels(const QImage& frame, const std::vector<PixelCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QRgb pixel = frame.pixel(c.at);
        EXPECT_TRUE(isColour(pixel, c.colour)) << "pixel " << c.at.x() << "," << c.at.y() << " is " << qRed(pixel)
                                               << "," << qGreen(pixel) << "," << qBlue(pixel);
    }
}

TEST(FramePixelsTest, FrameRectangleOfTheDefaultLook) {
    const FrameRenderer renderer(plainLook(), {1440, 900}, RecordingEvents{});
    const QImage frame = renderer.render(solidPicture(1440, 900, kRed), nullptr, 0, kCanvas);
    ASSERT_EQ(frame.size(), kCanvas);
    // (226, 81, 1469, 918): columns 226 to 1694, rows 81 to 998.
    expectPixels(frame, {{"left edge", {226, 540}, kRed},
                         {"left of it", {225, 540}, kBlue},
                         {"right edge", {1694, 540}, kRed},
                         {"right of it", {1695, 540}, kBlue},
                         {"top edge", {960, 81}, kRed},
                         {"above it", {960, 80}, kBlue},
                         {"bottom edge", {960, 998}, kRed},
                         {"below it", {960, 999}, kBlue},
                         {"top-left corner", {226, 81}, kRed}});
}

TEST(FramePixelsTest, RoundedCornersAndShadow) {
    ProjectSettings settings = plainLook();
    settings.cornerRadius = 20;
    settings.shadow = 0.65;
    const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
    const QImage frame = renderer.render(solidPicture(1440, 900, kRed), nullptr, 0, kCanvas);
    // The corner's circle is centred at (246, 101) with radius 20.
    EXPECT_EQ(qRed(frame.pixel(226, 81)), 0);  // the very corner shows the backdrop
    // This pixel lies sqrt(17² + 17²) ≈ 24 from the centre, outside the radius, so it shows the
    // backdrop. (240, 95) is about 8.5 away, well inside the arc.
    EXPECT_EQ(qRed(frame.pixel(229, 84)), 0);
    EXPECT_TRUE(isColour(frame.pixel(240, 95), kRed));
    EXPECT_TRUE(isColour(frame.pixel(226, 101), kRed));  // where the arc meets the straight edge
    // This pixel is sqrt(15² + 14²) ≈ 20.5 from the centre, right on the arc, so antialiasing
    // leaves it neither fully red nor fully backdrop.
    const int edge = qRed(frame.pixel(231, 87));         // on the arc: partly covered
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);

    // The shadow falls 14 pixels downwards: darker below the frame than above it, and none far out.
    const int below = qBlue(frame.pixel(960, 1005));
    const int above = qBlue(frame.pixel(960, 75));
    EXPECT_LT(below, above);
    EXPECT_LT(below, 220);
    EXPECT_EQ(qBlue(frame.pixel(960, 5)), 255);
    EXPECT_EQ(qBlue(frame.pixel(5, 540)), 255);
}

TEST(FramePixelsTest, ShadowAtTheThresholdIsNotDrawn) {
    ProjectSettings settings = plainLook();
    settings.shadow = 0.01;
    const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
    const QImage frame = renderer.render(solidPicture(1440, 900, kRed), nullptr, 0, kCanvas);
    // (960, 1000) lies just below the frame, where any shadow would be strongest; with zero
    // tolerance it must be exactly the backdrop.
    EXPECT_TRUE(isColour(frame.pixel(960, 1000), kBlue, 0));
}

TEST(FramePixelsTest, CameraBubbleIsPlacedAndMirrored) {
    ProjectSettings settings = plainLook();
    settings.showCamera = true;
    const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
    // Left half green, right half yellow: a mirror view shows the yellow half on the left.
    QImage cam = solidPicture(640, 480, kGreen);
    // Paints the camera picture's right half yellow, so mirroring can be told from a straight
    // copy.
    for (int y = 0; y < 480; ++y)
        for (int x = 320; x < 640; ++x) cam.setPixel(x, y, qRgb(255, 255, 0));
    const QImage frame = renderer.render(solidPicture(1440, 900, kRed), &cam, 0, kCanvas);

    // The bubble covers x 1623.2 to 1882.2 and y 783.2 to 1042.2; its centre is (1752.7, 912.7).
    // The ring is 4.32 pixels wide around it.
    const QColor yellow(255, 255, 0);
    // Left of the bubble's centre, x 1752.7, shows yellow and right of it shows green, so the
    // camera picture is drawn flipped side to side.
    expectPixels(frame, {{"inside, left", {1625, 912}, yellow},
                         {"inside, right", {1880, 912}, kGreen},
                         {"inside, top", {1740, 786}, yellow},
                         {"inside, bottom", {1765, 1039}, kGreen}});
    struct Ring {
        std::string name;
        QPoint at;
        bool white;
    };
    // Ring pixels sit 1.8 to 3.2 pixels beyond the bubble's edges, within the 4.32-pixel ring. The
    // outside pixels sit 6.8 to 7.2 beyond, past the ring.
    for (const Ring& r : std::vector<Ring>{{"ring, left", {1620, 912}, true},
                                           {"outside the ring, left", {1616, 912}, false},
                                           {"ring, right", {1884, 912}, true},
                                           {"outside the ring, right", {1889, 912}, false},
                                           {"ring, top", {1752, 780}, true},
                                           {"outside the ring, top", {1752, 776}, false}}) {
        SCOPED_TRACE(r.name);
        const QRgb pixel = frame.pixel(r.at);
        // A green channel above 180 marks white: the frame's red and the backdrop's blue both have
        // no green.
        EXPECT_EQ(qGreen(pixel) > 180, r.white) << qRed(pixel) << "," << qGreen(pixel) << "," << qBlue(pixel);
    }
    // Its shadow falls below it.
    EXPECT_LT(qBlue(frame.pixel(1752, 1050)), qBlue(frame.pixel(1752, 774)));
}

TEST(FramePixelsTest, NothingOfTheBubbleWhenItIsOff) {
    const FrameRenderer renderer(plainLook(), {1440, 900}, RecordingEvents{});
    const QImage cam = solidPicture(640, 480, kGreen);
    const QImage with = renderer.render(solidPicture(1440, 900, kRed), &cam, 0, kCanvas);
    const QImage without = renderer.render(solidPicture(1440, 900, kRed), nullptr, 0, kCanvas);
    // plainLook leaves the camera off, so passing a camera picture changes no pixel at all.
    EXPECT_EQ(with, without);
}

TEST(FramePixelsTest, ZoomShowsTheWindowAcrossTheFrame) {
    ProjectSettings settings = plainLook();
    settings.zooms = {ZoomSegment{Uuid::random(), 0, 10, 2}};
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.5, 0.5));
    const QImage frame = renderer.render(coordinatePicture(1440, 900), nullptr, 5, kCanvas);
    // The window (360, 225, 720, 450) fills the frame (226, 81, 1469, 918).
    const auto sourceX = [&](int x, int y) { return qRed(frame.pixel(x, y)) * 1439.0 / 255; };
    const auto sourceY = [&](int x, int y) { return qGreen(frame.pixel(x, y)) * 899.0 / 255; };
    // The frame's first column, middle column and last column should show source x 360, 720 and
    // 1080 = 360 + 720.
    EXPECT_NEAR(sourceX(226, 540), 360, 7);
    EXPECT_NEAR(sourceX(960, 540), 720, 7);
    EXPECT_NEAR(sourceX(1694, 540), 1080, 7);
    EXPECT_NEAR(sourceY(960, 81), 225, 5);
    EXPECT_NEAR(sourceY(960, 998), 675, 5);
}

// A pointer drawn over mid grey: its white outline's height and its dark arrow's tip.
struct DrawnPointer {
    int outlineHeight = 0;
    QPoint tip;
};

// Finds the pointer in area by the bounding boxes of white and dark pixels. The outline's height
// comes from the white box, and the arrow's tip is the dark box's top-left corner.
DrawnPointer findPointer(const QImage& frame, const QRect& area) {
    const QRect white = boundingBox(frame, area, isWhite);
    const QRect dark = boundingBox(frame, area, isDark);
    return {white.height(), dark.topLeft()};
}

TEST(FramePixelsTest, PointerSizeGrowsWithThreeQuartersOfTheZoom) {
    ProjectSettings settings = plainLook();
    settings.showCursor = true;
    // A zoom of 2 runs from 5 to 15 s, so the frame at 1 s is unzoomed and the frame at 10 s is
    // zoomed.
    settings.zooms = {ZoomSegment{Uuid::random(), 5, 15, 2}};
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.5, 0.5, 20));
    const QImage screen = solidPicture(1440, 900, kGrey);
    const QRect area(900, 480, 200, 200);

    const DrawnPointer unzoomed = findPointer(renderer.render(screen, nullptr, 1, kCanvas), area);
    const DrawnPointer zoomed = findPointer(renderer.render(screen, nullptr, 10, kCanvas), area);
    // ps = 35.28 view pixels at zoom 1; the outline spans 135.1 of the sprite's 132-pixel
    // reference height, and the view is drawn 1.02 times larger on the canvas.
    EXPECT_NEAR(unzoomed.outlineHeight, 35.28 * 135.1 / 132 * 1.02, 1.5);
    // Zoom 2 gives 1.75 = 1 + 0.75 × (2 − 1), not a pointer twice as large.
    EXPECT_NEAR(static_cast<double>(zoomed.outlineHeight) / unzoomed.outlineHeight, 1.75, 0.06);
    // The tip lands on the pointer: the middle of the view, the canvas centre.
    EXPECT_NEAR(unzoomed.tip.x(), 960.5, 2);
    EXPECT_NEAR(unzoomed.tip.y(), 540, 2);
    EXPECT_NEAR(zoomed.tip.x(), 960.5, 2);
    EXPECT_NEAR(zoomed.tip.y(), 540, 2);
}

struct ClickCase {
    double t;
    double pressScale;      // pointer size against its full size
    double rippleDiameter;  // against the pointer size ps; 0 for no ripple
};

TEST(FramePixelsTest, ClickPressesThePointerAndRipples) {
    ProjectSettings settings = plainLook();
    settings.showCursor = true;
    // Pointer at rest far from the click, so the two can be measured apart.
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.8, 0.8, 10, {{2.0, 0.3, 0.3}}));
    const QImage screen = solidPicture(1440, 900, kGrey);
    // The pointer at (0.8, 0.8) lands near (1401, 815) on the canvas, inside pointerArea. The
    // click at (0.3, 0.3) lands near (667, 356), inside rippleArea.
    const QRect pointerArea(1300, 800, 150, 150);
    const QRect rippleArea(500, 250, 200, 200);
    const double ps = 35.28 * 1.02;         // canvas pixels
    // The ripple's violet rim reaches 240 of the sprite's 256 pixels, so the violet box is 0.9375
    // of the ripple's nominal diameter.
    const double rim = (228.0 + 12) / 256;  // the violet rim's outer diameter in the sprite

    // Reference height at 5 s, long after the click, when the pointer is at full size.
    const int fullHeight = findPointer(renderer.render(screen, nullptr, 5, kCanvas), pointerArea).outlineHeight;
    // The press shrinks the pointer to 0.82 at the click and it returns to full by 0.22 s. The
    // ripple grows from 0.6 ps by 2.2 ps every 0.55 s, which is 4 ps per second, and is gone at
    // 2.56 s. For example, at 2.3 s it is 0.6 + 1.2 = 1.8 ps, about 1.8 × 35.99 × 0.9375 ≈ 60.7
    // pixels.
    const std::vector<ClickCase> cases{
        {1.99, 1, 0}, {2.0, 0.82, 0.6}, {2.11, 0.91, 1.04}, {2.22, 1, 1.48}, {2.3, 1, 0.6 + 2.2 * 0.3 / 0.55},
        {2.56, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const QImage frame = renderer.render(screen, nullptr, c.t, kCanvas);
        const int height = findPointer(frame, pointerArea).outlineHeight;
        EXPECT_NEAR(static_cast<double>(height) / fullHeight, c.pressScale, 0.05);
        const QRect ripple = boundingBox(frame, rippleArea, isViolet);
        if (c.rippleDiameter == 0) {
            EXPECT_TRUE(ripple.isEmpty());
        } else {
            ASSERT_FALSE(ripple.isEmpty());
            EXPECT_NEAR(ripple.width(), c.rippleDiameter * ps * rim, 2.5);
            // Centred on the click at (0.3, 0.3): canvas (226 + 432 × 1.0201, 81 + 270 × 1.02).
            EXPECT_NEAR(ripple.center().x(), 226 + 432 * 1469.0 / 1440, 1.5);
            EXPECT_NEAR(ripple.center().y(), 81 + 270 * 1.02, 1.5);
        }
    }
}

// The ripple is asked for but the pointer is hidden; at 2.1 s, inside the ripple's time, neither
// violet ripple nor white outline may appear anywhere in the frame.
TEST(FramePixelsTest, NoPointerMeansNoRipples) {
    ProjectSettings settings = plainLook();
    settings.showCursor = false;
    settings.clickRipple = true;
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.8, 0.8, 10, {{2.0, 0.3, 0.3}}));
    const QImage frame = renderer.render(solidPicture(1440, 900, kGrey), nullptr, 2.1, kCanvas);
    const QRect inside = renderer.geometry({1440, 900}, kCanvas, 2.1).frame;
    EXPECT_TRUE(boundingBox(frame, inside, isViolet).isEmpty());
    EXPECT_TRUE(boundingBox(frame, inside, isWhite).isEmpty());
}

TEST(FramePixelsTest, FillModeOnATallCanvas) {
    ProjectSettings settings = plainLook();
    settings.padding = 0;
    const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{}, std::nullopt, FillMode::fill);
    // With no pointer events the window stays centred: (1440 − 506) / 2 = 467 is its left edge.
    const QImage frame = renderer.render(coordinatePicture(1440, 900), nullptr, 0, {1080, 1920});
    // The frame is (0, 0, 1079, 1920): the last column shows the backdrop.
    for (int y : {0, 960, 1919}) {
        SCOPED_TRACE(y);
        EXPECT_TRUE(isColour(frame.pixel(1079, y), kBlue, 0));
        // Column 1078 must be clearly off blue, so the recording reaches the frame's last column.
        EXPECT_FALSE(isColour(frame.pixel(1078, y), kBlue, 40));
    }
    // The middle 506 columns of the recording, centred: x from 467 to 973.
    EXPECT_NEAR(qRed(frame.pixel(0, 960)) * 1439.0 / 255, 467, 7);
    EXPECT_NEAR(qRed(frame.pixel(1078, 960)) * 1439.0 / 255, 973, 7);
}

TEST(FramePixelsTest, FillModeFollowsThePointerToTheEdge) {
    ProjectSettings settings = plainLook();
    settings.padding = 0;
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.98, 0.5), std::nullopt, FillMode::fill);
    // The pointer at 0.98 pushes the window against the right edge, so its left edge is 1440 − 506
    // = 934, and the last column shows source column 1439, whose red is 255.
    const QImage frame = renderer.render(coordinatePicture(1440, 900), nullptr, 5, {1080, 1920});
    EXPECT_NEAR(qRed(frame.pixel(0, 960)) * 1439.0 / 255, 934, 7);
    EXPECT_GE(qRed(frame.pixel(1078, 960)), 253);  // the recording's last column
}

TEST(FramePixelsTest, LargeRecordingDrawnSmallDoesNotShimmer) {
    // One-pixel checks: area filtering turns them into an even grey, point sampling would not.
    QImage checks(2880, 1800, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(checks.scanLine(y));
        for (int x = 0; x < checks.width(); ++x) row[x] = (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
    }
    const FrameRenderer renderer(plainLook(), {2880, 1800}, RecordingEvents{});
    for (QSize canvas : {QSize(640, 360), QSize(1280, 720)}) {
        SCOPED_TRACE(canvas.width());
        const QImage frame = renderer.render(checks, nullptr, 0, canvas);
        // Shrinks the frame by 2 pixels on each side so the antialiased edges are not counted;
        // every third pixel is sampled.
        const QRect inside = renderer.geometry({2880, 1800}, canvas, 0).frame.adjusted(2, 2, -2, -2);
        int lowest = 255;
        int highest = 0;
        for (int y = inside.top(); y <= inside.bottom(); y += 3) {
            for (int x = inside.left(); x <= inside.right(); x += 3) {
                lowest = std::min(lowest, qGreen(frame.pixel(x, y)));
                highest = std::max(highest, qGreen(frame.pixel(x, y)));
            }
        }
        // Every sampled green value must stay within about 28 of the 127.5 average.
        EXPECT_GT(lowest, 100);
        EXPECT_LT(highest, 155);
    }
}

TEST(FramePixelsTest, EveryBackdropKindGivesAnOpaqueFrame) {
    for (BackgroundKind kind : allCases<BackgroundKind>()) {
        SCOPED_TRACE(std::string(valueText(kind)));
        ProjectSettings settings;
        settings.background = kind;
        // Default settings rather than plainLook, with a camera picture and a click at 0.1 s, so
        // the frame at 0.2 s draws every layer over each kind of backdrop.
        const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.5, 0.5, 10, {{0.1, 0.5, 0.5}}));
        const QImage cam = solidPicture(320, 240, kGreen);
        const QImage frame = renderer.render(solidPicture(1440, 900, kGrey), &cam, 0.2, {640, 360});
        ASSERT_EQ(frame.size(), QSize(640, 360));
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) ASSERT_EQ(qAlpha(frame.pixel(x, y)), 255) << x << "," << y;
    }
}

TEST(FramePixelsTest, NullScreenDrawsABlackFrame) {
    const FrameRenderer renderer(plainLook(), {1440, 900}, RecordingEvents{});
    // A null recording picture still gives a full frame: the frame area is black and column 225,
    // left of the frame, keeps the backdrop.
    const QImage frame = renderer.render(QImage(), nullptr, 0, kCanvas);
    EXPECT_TRUE(isColour(frame.pixel(960, 540), QColor(0, 0, 0), 0));
    EXPECT_TRUE(isColour(frame.pixel(225, 540), kBlue, 0));
}

// This render overload draws into the given picture; two renders must keep the same pixel buffer,
// and the second render's green must replace the first one's red.
TEST(FramePixelsTest, OutputPictureIsReused) {
    const FrameRenderer renderer(plainLook(), {1440, 900}, RecordingEvents{});
    QImage out(kCanvas, QImage::Format_ARGB32_Premultiplied);
    const uchar* before = out.constBits();
    renderer.render(solidPicture(1440, 900, kRed), nullptr, 0, out);
    renderer.render(solidPicture(1440, 900, kGreen), nullptr, 1, out);
    EXPECT_EQ(out.constBits(), before);
    EXPECT_TRUE(isColour(out.pixel(960, 540), kGreen, 0));
}

}  // namespace
}  // namespace lumivid
