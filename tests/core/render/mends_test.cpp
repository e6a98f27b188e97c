// Inputs a hand-edited or damaged reel can hold, which the renderer must draw sensibly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "core/render/frame_renderer.h"
#include "render_fixtures.h"

namespace lumivid {
namespace {

using test::makeEvents;
using test::restingPointer;
using test::segment;
using test::solidPicture;

// Not-a-number and infinity stand for broken numbers in hand-edited rows and settings.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TrackLengthTest, StrayRowFarInTheFutureDoesNotStretchTheTracks) {
    struct Case {
        std::string name;
        RecordingEvents events;
        std::size_t maxEntries;
    };
    const std::vector<Case> cases{
        {"row at 1e9 s in a 10 s recording", makeEvents(10, {{0, 0.5, 0.5}, {1e9, 0.1, 0.1}}), (10 + 5) * 120 + 2},
        {"row at 1e300 s", makeEvents(10, {{0, 0.5, 0.5}, {1e300, 0.1, 0.1}}), (10 + 5) * 120 + 2},
        {"recording that claims 1e9 s", makeEvents(1e9, {{0, 0.5, 0.5}, {1e9, 0.1, 0.1}}),
         static_cast<std::size_t>(CursorTrack::maxDurationSeconds * 120) + 2},
        {"rows slightly past the end still count", makeEvents(10, {{0, 0.5, 0.5}, {11, 0.1, 0.1}}), 12 * 120 + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRenderer renderer(ProjectSettings{}, {1440, 900}, c.events);
        ASSERT_TRUE(renderer.cursor());
        ASSERT_TRUE(renderer.camera());
        EXPECT_LE(renderer.cursor()->size(), c.maxEntries);
        EXPECT_LE(renderer.camera()->size(), c.maxEntries);
    }
    // The normal case keeps its full length: one second past the last row.
    const FrameRenderer normal(ProjectSettings{}, {1440, 900}, makeEvents(10, {{0, 0.5, 0.5}, {11, 0.1, 0.1}}));
    // The track runs one second past the last row, from 0 to 12 s, giving exactly 1442 entries.
    EXPECT_EQ(normal.cursor()->size(), 12u * 120 + 2);
}

TEST(ZoomGapTest, TouchingSegmentsHoldTheHandOverThroughTheirGap) {
    const FrameRenderer renderer(
        [] {
            ProjectSettings s;
            // Twofold from 2 s to 4 s, threefold from 4.04 s to 7 s, with a gap of 0.04 s between
            // them.
            s.zooms = {segment(2, 4, 2), segment(4.04, 7, 3)};
            return s;
        }(),
        {1440, 900}, restingPointer(0.5, 0.5));
    for (double t : {4.0, 4.01, 4.02, 4.03, 4.035, 4.04}) {
        SCOPED_TRACE(t);
        // Throughout the gap the scale sits at 2.5, halfway between the two segments.
        EXPECT_NEAR(renderer.zoom(t).scale, 2.5, 1e-9);
    }
    // No step anywhere across the hand-over.
    double previous = renderer.zoom(3.5).scale;
    // About 1100 samples a millisecond apart; any jump of 0.01 or more between neighbours fails.
    for (double t = 3.5; t < 4.6; t += 0.001) {
        const double scale = renderer.zoom(t).scale;
        ASSERT_LT(std::abs(scale - previous), 0.01) << t;
        previous = scale;
    }
}

TEST(ZoomGapTest, FramedClicksStayFramedThroughTheGap) {
    ProjectSettings settings;
    // With following off, the zoom centre comes from the click at (0.3, 0.3) at 3 s.
    settings.followCursor = false;
    settings.zooms = {segment(2, 4, 2), segment(4.04, 7, 2)};
    const FrameRenderer renderer(settings, {1440, 900}, makeEvents(10, {}, {{3, 0.3, 0.3}}));
    for (double t : {3.9, 4.0, 4.02, 4.03}) {
        SCOPED_TRACE(t);
        const ZoomState zoom = renderer.zoom(t);
        EXPECT_NEAR(zoom.scale, 2, 1e-9);
        // The centre must stay exactly on the click, in the first segment and in the gap.
        EXPECT_EQ(zoom.center, QPointF(0.3, 0.3));
    }
}

TEST(ZoomSegmentTest, SegmentsWithoutLengthOrWithBadNumbersAreNotDrawn) {
    const std::vector<std::pair<std::string, ZoomSegment>> cases{
        {"zero length", segment(3, 3)},
        {"reversed", segment(5, 2)},
        {"start not a number", segment(kNan, 4)},
        {"infinite end", segment(1, kInf)},
        {"scale not a number", segment(1, 4, kNan)},
        {"infinite scale", segment(1, 4, kInf)},
    };
    const QImage screen = test::coordinatePicture(1440, 900);
    const FrameRenderer plain(ProjectSettings{}, {1440, 900}, restingPointer(0.3, 0.3));
    for (const auto& [name, zoom] : cases) {
        SCOPED_TRACE(name);
        ProjectSettings settings;
        settings.zooms = {zoom};
        const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.3, 0.3));
        for (double t : {1.0, 2.0, 2.99, 3.0, 3.01, 3.5, 4.0}) {
            SCOPED_TRACE(t);
            // No zoom at any time: scale 1, centred on the middle of the recording.
            EXPECT_EQ(renderer.zoom(t), (ZoomState{1, {0.5, 0.5}}));
        }
        // Each broken segment must draw frames identical to those of settings with no zoom at all.
        EXPECT_EQ(renderer.render(screen, nullptr, 3, {640, 360}), plain.render(screen, nullptr, 3, {640, 360}));
    }
}

TEST(ZoomSegmentTest, BrokenNeighbourDoesNotStopTheEaseIn) {
    ProjectSettings settings;
    // A zero-length threefold segment lies just before the real one and must not disturb it.
    settings.zooms = {segment(1.98, 1.98, 3), segment(2, 6)};
    const FrameRenderer renderer(settings, {1440, 900}, RecordingEvents{});
    EXPECT_NEAR(renderer.zoom(2.0).scale, 1, 1e-9);
    // The real segment still starts at scale 1 and eases in, so 0.35 s later it is part of the way
    // to its scale.
    EXPECT_NEAR(renderer.zoom(2.35).scale, 1.5, 1e-3);
}

TEST(ZoomSegmentTest, EnormousScaleIsCapped) {
    ProjectSettings settings;
    settings.zooms = {segment(0, 10, 1e300)};
    const FrameRenderer renderer(settings, {1440, 900}, restingPointer(0.5, 0.5));
    // A scale of 1e300 is held to 100.
    EXPECT_NEAR(renderer.zoom(5).scale, 100, 1e-9);
    const QImage frame = renderer.render(test::coordinatePicture(1440, 900), nullptr, 5, {640, 360});
    // Even at that scale the frame's centre is drawn opaque.
    EXPECT_EQ(qAlpha(frame.pixel(320, 180)), 255);
}

struct NumberField {
    std::string name;
    std::function<void(ProjectSettings&, double)> set;
};

// The look's numbers a hand-edited project file can break.
std::vector<NumberField> lookNumbers() {
    // Each entry sets one numeric field of the look, so every broken value can be tried on every
    // field.
    return {
        {"wallpaperBlur", [](ProjectSettings& s, double v) { s.wallpaperBlur = v; }},
        {"padding", [](ProjectSettings& s, double v) { s.padding = v; }},
        {"cornerRadius", [](ProjectSettings& s, double v) { s.cornerRadius = v; }},
        {"shadow", [](ProjectSettings& s, double v) { s.shadow = v; }},
        {"cursorSize", [](ProjectSettings& s, double v) { s.cursorSize = v; }},
        {"cursorSmoothing", [](ProjectSettings& s, double v) { s.cursorSmoothing = v; }},
        {"camSize", [](ProjectSettings& s, double v) { s.camSize = v; }},
    };
}

// A moving pointer, a click and a camera picture, so that every number has something to act on.
struct NumberScene {
    // Five seconds of pointer moving from (0.2, 0.2) to (0.8, 0.7), with a click at 1 s in the
    // middle.
    RecordingEvents events = makeEvents(5, {{0, 0.2, 0.2}, {2, 0.8, 0.7}}, {{1, 0.5, 0.5}});
    QImage screen = test::coordinatePicture(1440, 900);
    QImage cam = solidPicture(320, 240, Qt::green);
};

// Calls `check` with `base` changed in one field to one value, for every field and value.
void forEachBrokenNumber(const std::vector<NumberField>& fields, std::initializer_list<double> values,
                         const ProjectSettings& base, const std::function<void(const ProjectSettings&)>& check) {
    for (const auto& field : fields) {
        for (double value : values) {
            // The trace names the field and value, so a failure shows which one broke the frame.
            SCOPED_TRACE(field.name + " = " + std::to_string(value));
            ProjectSettings settings = base;
            field.set(settings, value);
            check(settings);
        }
    }
}

TEST(SettingsNumbersTest, NumbersThatAreNotFiniteDrawLikeTheirDefaults) {
    std::vector<NumberField> fields = lookNumbers();
    // The trims join only this test; the extreme-number test below leaves them out.
    fields.push_back({"trimStart", [](ProjectSettings& s, double v) { s.trimStart = v; }});
    fields.push_back({"trimEnd", [](ProjectSettings& s, double v) { s.trimEnd = v; }});
    const NumberScene scene;
    const FrameRenderer reference(ProjectSettings{}, {1440, 900}, scene.events);
    // At 1.1 s the click has just happened and the pointer is moving, so every number affects the
    // frame.
    const QImage expected = reference.render(scene.screen, &scene.cam, 1.1, {640, 360});
    // NaN, +∞ and −∞ in any one field must give the same pixels as the default settings.
    forEachBrokenNumber(fields, {kNan, kInf, -kInf}, ProjectSettings{}, [&](const ProjectSettings& settings) {
        const FrameRenderer renderer(settings, {1440, 900}, scene.events);
        EXPECT_EQ(renderer.render(scene.screen, &scene.cam, 1.1, {640, 360}), expected);
    });
}

TEST(SettingsNumbersTest, ExtremeNumbersStillGiveAWholeOpaqueFrame) {
    const NumberScene scene;
    ProjectSettings wallpaper;
    wallpaper.background = BackgroundKind::wallpaper;
    // ±1e300 in each field, over a wallpaper backdrop drawn from the dark cyan picture passed to
    // the renderer.
    forEachBrokenNumber(lookNumbers(), {1e300, -1e300}, wallpaper, [&](const ProjectSettings& settings) {
        const FrameRenderer renderer(settings, {1440, 900}, scene.events, solidPicture(800, 500, Qt::darkCyan));
        const QImage frame = renderer.render(scene.screen, &scene.cam, 1.1, {320, 180});
        ASSERT_EQ(frame.size(), QSize(320, 180));
        // Every pixel must be opaque: no hole may open anywhere in the frame.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) ASSERT_EQ(qAlpha(frame.pixel(x, y)), 255);
    });
}

TEST(SettingsNumbersTest, PointerFarOutsideTheRecordingIsNotDrawn) {
    ProjectSettings settings = test::plainLook();
    settings.showCursor = true;
    settings.zooms = {segment(0, 10, 3)};
    const RecordingEvents events =
        makeEvents(10, {{0, 1e300, -1e300}, {5, -4e9, 7e12}}, {{1, 1e300, 1e300}, {2, -1e9, 0.5}});
    const FrameRenderer renderer(settings, {1440, 900}, events);
    const QImage screen = solidPicture(1440, 900, QColor(128, 128, 128));
    for (double t : {1.1, 2.1, 6.0}) {
        SCOPED_TRACE(t);
        const QImage frame = renderer.render(screen, nullptr, t, {640, 360});
        const QRect inside = renderer.geometry({1440, 900}, {640, 360}, t).frame;
        // The screen is plain grey with red 128, so any pointer or ripple drawn inside the frame
        // would change some pixel's red.
        EXPECT_TRUE(test::boundingBox(frame, inside, [](QRgb p) { return qRed(p) != 128; }).isEmpty());
    }
}

TEST(SettingsNumbersTest, BadRowsAreSkipped) {
    // Pointer rows at 1 s and 2 s hold NaN or infinity; the clicks hold a NaN time, an infinite x
    // and a row with only a time.
    const RecordingEvents events = makeEvents(5, {{0, 0.5, 0.5}, {1, kNan, 0.5}, {2, 0.5, kInf}},
                                              {{1, 0.5, 0.5}, {kNan, 0.5, 0.5}, {2, kInf, 0.1}, {3}});
    const FrameRenderer renderer(ProjectSettings{}, {1440, 900}, events);
    ASSERT_TRUE(renderer.cursor());
    // Both later pointer rows are skipped, so at 3 s the pointer stays at the first row's
    // position.
    EXPECT_EQ(renderer.cursor()->position(3), QPointF(0.5, 0.5));
    ASSERT_EQ(renderer.clicks().size(), 1u);
    // Of the four clicks only the well-formed one at 1 s is kept.
    EXPECT_EQ(renderer.clicks()[0].t, 1);
}

// Clicks are found by search in time order: a log written out of order draws the same ripples,
// press and zoom framing as the same log in order.
TEST(ClickOrderTest, ClicksInAnyOrderDrawTheSameFrames) {
    const std::vector<std::vector<double>> cursor{{0, 0.3, 0.3}, {2, 0.6, 0.4}, {4, 0.5, 0.7}};
    // Two clicks share the time 1.2 s at different places; the shuffled log keeps them in the same
    // order as each other.
    const std::vector<std::vector<double>> sorted{{1.0, 0.2, 0.3}, {1.2, 0.7, 0.6}, {1.2, 0.4, 0.4}, {1.5, 0.5, 0.5}};
    const std::vector<std::vector<double>> shuffled{sorted[3], sorted[1], sorted[0], sorted[2]};
    ProjectSettings settings;
    settings.followCursor = false;
    settings.zooms = {ZoomSegment{Uuid::random(), 0.5, 2.5, 2.0}};
    const FrameRenderer inOrder(settings, {1440, 900}, makeEvents(4, cursor, sorted));
    const FrameRenderer outOfOrder(settings, {1440, 900}, makeEvents(4, cursor, shuffled));
    ASSERT_EQ(outOfOrder.clicks().size(), 4u);
    // The renderer's clicks come out in time order, whatever order the log wrote them in.
    for (std::size_t i = 1; i < outOfOrder.clicks().size(); ++i)
        EXPECT_LE(outOfOrder.clicks()[i - 1].t, outOfOrder.clicks()[i].t);
    const QImage screen = test::coordinatePicture(1440, 900);
    // The times cover before, at, between and after the clicks, inside the zoom and after it ends.
    for (double t : {0.9, 1.0, 1.1, 1.25, 1.6, 2.2}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(outOfOrder.zoom(t).center, inOrder.zoom(t).center);
        EXPECT_EQ(outOfOrder.render(screen, nullptr, t, {640, 360}), inOrder.render(screen, nullptr, t, {640, 360}));
    }
}

}  // namespace
}  // namespace lumivid
