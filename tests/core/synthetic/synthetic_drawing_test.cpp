/*
 * Tests Synthetic's drawing of the scripted app screen and the presenter camera by rendering
 * single frames into images and probing them. appAt and camAt paint one frame at time t onto a
 * black image of the drawing's own size. colourNear and blend let probes over translucent overlays
 * allow for rounding. The checks cover determinism, colours at chosen points, which text regions
 * change between two moments, and that a title is written.
 */
#include "core/synthetic/synthetic.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

namespace lumivid {
namespace {

QImage appAt(double t) {
    // Each call makes and fills a fresh image, so two calls at one time can be compared for
    // equality.
    QImage image(Synthetic::W, Synthetic::H, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Synthetic::drawApp(painter, t);
    return image;
}

QImage camAt(double t) {
    QImage image(Synthetic::camW, Synthetic::camH, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    Synthetic::drawCam(painter, t);
    return image;
}

// Within `tolerance` per channel: translucent fills round to whole levels.
::testing::AssertionResult colourNear(QRgb actual, QRgb expected, int tolerance) {
    // Largest difference over red, green and blue; alpha is not compared.
    const int d = std::max({std::abs(qRed(actual) - qRed(expected)), std::abs(qGreen(actual) - qGreen(expected)),
                            std::abs(qBlue(actual) - qBlue(expected))});
    if (d <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << QColor(actual).name().toStdString() << " is not "
                                         << QColor(expected).name().toStdString();
}

// `over` at `alpha` composited on `under`.
QRgb blend(QRgb under, QRgb over, double alpha) {
    // Rounds to the nearest level. For red under 0x5B5BD6 (91), over 0x0B (11) at 0.35: 91 + (11 −
    // 91) × 0.35 + 0.5 = 63.5, giving 63.
    const auto mix = [alpha](int u, int o) { return static_cast<int>(u + (o - u) * alpha + 0.5); };
    return qRgb(mix(qRed(under), qRed(over)), mix(qGreen(under), qGreen(over)), mix(qBlue(under), qBlue(over)));
}

TEST(SyntheticDrawing, IsAPureFunctionOfTime) {
    for (double t : {0.0, 2.1, 3.0, 4.5, 5.4, 9.0, 10.5, 13.9}) {
        // Two renders at one t must be identical, so the drawing may depend on nothing but t.
        EXPECT_EQ(appAt(t), appAt(t)) << "app at " << t;
        EXPECT_EQ(camAt(t), camAt(t)) << "camera at " << t;
    }
    // The bars and the presenter never stop moving.
    EXPECT_NE(appAt(0.5), appAt(0.6));
    EXPECT_NE(camAt(0.5), camAt(0.6));
}

struct PixelCase {
    const char* what;
    double t;
    QPoint at;
    QRgb expected;
    // Allowed difference per channel; 0 demands an exact colour.
    int tolerance = 0;
};

// Probes inside the story's shapes, away from any text and from shape edges.
TEST(SyntheticDrawing, TellsTheScriptedStory) {
    // The page background and the overlay colour that dimmed cases blend in at 0.35 with a
    // tolerance of 1.
    const QRgb background = 0xF4F5F8;
    const QRgb dim = 0x0B0D12;
    const PixelCase cases[] = {
        {"title bar", 1.0, {300, 10}, 0xFFFFFF},
        {"red window button", 1.0, {29, 32}, 0xFF5F57},
        {"New task button at rest", 1.0, {1240, 128}, 0x5B5BD6},
        {"New task button pressed", 2.1, {1240, 128}, 0x3F3FC8},
        {"New task button released, dimmed", 2.5, {1240, 128}, blend(0x5B5BD6, dim, 0.35), 1},
        {"no dialog before the click", 1.0, {700, 632}, background},
        {"dialog panel", 3.0, {700, 632}, 0xFFFFFF},
        {"dimmed sidebar under the dialog", 3.0, {100, 800}, blend(0xFAFAFC, dim, 0.35), 1},
        {"name field before focus", 3.0, {920, 392}, 0xF2F3F6},
        {"name field focused", 3.6, {920, 392}, 0xEEF0FF},
        {"Save button", 5.0, {790, 600}, 0x5B5BD6},
        {"dialog gone", 6.0, {700, 632}, background},
        {"Today row icon selected", 8.0, {40, 168}, 0x5B5BD6},
        {"Projects row icon unselected", 8.0, {40, 216}, 0xC5C8D0},
        {"Today row icon unselected", 9.0, {40, 168}, 0xC5C8D0},
        {"Projects row icon selected", 9.0, {40, 216}, 0x5B5BD6},
        {"first card's dot", 1.0, {326, 218}, 0x5B5BD6},
        {"fourth card unticked", 10.0, {326, 494}, 0xFFFFFF},
        {"fourth card ticked", 10.5, {326, 494}, 0x5B5BD6},
        {"progress track", 0.0, {1300, 525}, 0xE8E9EE},
        {"progress fill", 0.0, {1120, 525}, 0x22C55E},
        {"team avatar", 1.0, {1124, 640}, 0xF472B6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each probe renders its own frame at c.t, so the order of the cases does not matter.
        EXPECT_TRUE(colourNear(appAt(c.t).pixel(c.at), c.expected, c.tolerance));
    }
}

struct RegionCase {
    const char* what;
    double before;
    double after;
    QRect region;
    bool changes;
};

// Texts are checked by whether their region changes between two moments (glyphs depend on the
// installed fonts, their places do not).
TEST(SyntheticDrawing, ChangesItsTextsWithTheStory) {
    // The text field region used by the typing and caret cases.
    const QRect field(510, 375, 420, 34);
    const RegionCase cases[] = {
        {"typing goes on", 4.0, 4.5, field, true},
        {"caret stays off within one blink", 4.9, 4.95, field, false},
        {"caret comes back", 4.9, 5.0, field, true},
        {"heading turns to Projects", 8.0, 9.0, QRect(290, 92, 200, 40), true},
        {"card titles turn to Projects", 8.0, 9.0, QRect(356, 196, 300, 22), true},
        {"click at 10.9 changes nothing of the page", 10.8, 11.0, QRect(250, 65, 810, 835), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Any single pixel that differs within the region counts as a change.
        EXPECT_EQ(appAt(c.before).copy(c.region) != appAt(c.after).copy(c.region), c.changes);
    }
}

TEST(SyntheticDrawing, WritesTheAppsName) {
    // The title region at t = 0. More than 50 pixels below gray level 100 count as text written
    // there, whatever the installed font's glyphs look like.
    const QImage title = appAt(0.0).copy(QRect(110, 20, 120, 24));
    int dark = 0;
    for (int y = 0; y < title.height(); ++y) {
        for (int x = 0; x < title.width(); ++x) dark += qGray(title.pixel(x, y)) < 100 ? 1 : 0;
    }
    EXPECT_GT(dark, 50) << "\"Orbit Tasks\" should be drawn in black on the white title bar";
}

TEST(SyntheticDrawing, CameraPresenterBobsAndTalks) {
    const PixelCase cases[] = {
        {"window light", 0.0, {430, 50}, blend(blend(0x3B4252, 0x1F2430, 50.5 / 360), 0x8FA3BF, 0.5), 2},
        {"face", 0.0, {200, 200}, 0xE8B796},
        {"shoulders", 0.0, {240, 340}, 0x2F3A4F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Same probe scheme as for the app, on camera frames.
        EXPECT_TRUE(colourNear(camAt(c.t).pixel(c.at), c.expected, c.tolerance));
    }
    // sin(9t) is 0 at t = 0 and ±1 at t = π/18: the mouth opens from 6 to 16 pixels.
    const QRect mouth(222, 205, 36, 30);
    EXPECT_NE(camAt(0.0).copy(mouth), camAt(3.14159265 / 18).copy(mouth));
}

}  // namespace
}  // namespace lumivid
