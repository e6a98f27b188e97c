/*
 * Tests FrameRenderer::zoom, which gives a scale and a centre for each moment from the settings'
 * zoom segments and the recording's pointer and clicks. The scale tests show how a segment ramps
 * in and out, how a short segment ramps, how touching segments hand over and how separated ones
 * ramp apart. The centre tests show when the window follows the pointer, when it frames the clicks
 * inside a segment, which segment wins where they overlap, and that the window never leaves the
 * frame.
 */
#include <gtest/gtest.h>

#include <cmath>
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

// Default settings carrying only the given segments, with following the pointer on unless asked
// otherwise.
ProjectSettings zoomed(std::vector<ZoomSegment> zooms, bool followCursor = true) {
    ProjectSettings settings;
    settings.zooms = std::move(zooms);
    settings.followCursor = followCursor;
    return settings;
}

struct ScaleCase {
    double t;
    double scale;
};

// A tolerance of 1e-3 is needed because the ramps are eased curves, not lines.
void expectScales(const FrameRenderer& renderer, const std::vector<ScaleCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(renderer.zoom(c.t).scale, c.scale, 1e-3);
    }
}

// The ramps take 0.7 s at each end and are half done at 2.35 and 5.65 s, where the scale is midway
// between 1 and 2.
TEST(ZoomScaleTest, OneSegmentEasesInAndOut) {
    const FrameRenderer renderer(zoomed({segment(2, 6)}), {1440, 900}, RecordingEvents{});
    expectScales(
        renderer,
        {{1.9, 1}, {1.995, 1}, {2.0, 1}, {2.35, 1.5}, {2.7, 2}, {4, 2}, {5.3, 2}, {5.65, 1.5}, {6.0, 1}, {6.5, 1}});
}

// A 0.6 s segment has no room for two 0.7 s ramps, so each takes 0.3 s and the peak of 2 is
// reached only at 2.3 s.
TEST(ZoomScaleTest, ShortSegmentRampsOverHalfItsLength) {
    const FrameRenderer renderer(zoomed({segment(2, 2.6)}), {1440, 900}, RecordingEvents{});
    expectScales(renderer, {{2.15, 1.5}, {2.3, 2}, {2.45, 1.5}});
}

// The handover from 2 to 3 runs from 3.65 to 4.35 s, centred on the seam, so it is 2.5 at 4 s. At
// 3.8 s it is 2.069, below the 2.214 a straight line would give, so the handover is eased too.
TEST(ZoomScaleTest, TouchingSegmentsHandOver) {
    const FrameRenderer renderer(zoomed({segment(2, 4, 2), segment(4, 7, 3)}), {1440, 900}, RecordingEvents{});
    expectScales(
        renderer,
        {{2.35, 1.5}, {3.65, 2}, {3.8, 2.069}, {4.0, 2.5}, {4.2, 2.931}, {4.35, 3}, {6.3, 3}, {6.5, 2.711}, {7.0, 1}});
}

TEST(ZoomScaleTest, SegmentsFartherApartThanATouchEaseSeparately) {
    const FrameRenderer renderer(zoomed({segment(2, 4, 2), segment(4.06, 7, 3)}), {1440, 900}, RecordingEvents{});
    expectScales(renderer, {{3.65, 1.5}, {4.0, 1}, {4.03, 1}, {4.06, 1}, {4.41, 2}});
}

// Even at 0.02 s outside the segment, with the pointer near a corner, the state is exactly scale 1
// at the centre.
TEST(ZoomScaleTest, OutsideEverySegmentTheViewIsWhole) {
    const FrameRenderer renderer(zoomed({segment(2, 4)}), {1440, 900}, restingPointer(0.9, 0.1));
    for (double t : {-5.0, 0.0, 1.98, 4.02, 100.0}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(renderer.zoom(t), (ZoomState{1, {0.5, 0.5}}));
    }
}

struct CentreCase {
    std::string name;
    ProjectSettings settings;
    RecordingEvents events;
    double t;
    QPointF centre;
};

// At scale 2 the window's half width is 0.25, so a followed centre is held within [0.25, 0.75]: a
// pointer at (0.98, 0.02) gives (0.75, 0.25). Clicks at 3 and 4 s average to (0.3, 0.4), and the
// click at 8 s lies outside the segment.
TEST(ZoomCentreTest, FramesThePointerOrTheClicks) {
    const std::vector<CentreCase> cases{
        {"following, clamped to the frame", zoomed({segment(0, 10)}), restingPointer(0.98, 0.02), 5, {0.75, 0.25}},
        {"following a pointer at rest", zoomed({segment(0, 10)}), restingPointer(0.4, 0.6), 5, {0.4, 0.6}},
        {"clicks inside the segment",
         zoomed({segment(2, 6)}, false),
         makeEvents(10, {{0, 0.9, 0.9}}, {{3, 0.2, 0.3}, {4, 0.4, 0.5}, {8, 0.9, 0.9}}),
         4,
         {0.3, 0.4}},
        {"no click inside: the pointer at the segment's middle",
         zoomed({segment(2, 6)}, false),
         makeEvents(10, {{0, 0.3, 0.3}, {4.5, 0.3, 0.3}, {4.51, 0.6, 0.7}}, {{1, 0.9, 0.9}}),
         5,
         {0.3, 0.3}},
        {"no click and no pointer", zoomed({segment(2, 6)}, false), RecordingEvents{}, 4, {0.5, 0.5}},
        {"following without a pointer frames the clicks",
         zoomed({segment(2, 6)}, true),
         makeEvents(10, {}, {{3, 0.7, 0.6}}),
         4,
         {0.7, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRenderer renderer(c.settings, {1440, 900}, c.events);
        const ZoomState zoom = renderer.zoom(c.t);
        // Scale is exact here because every t lies well inside its segment, past the ramps.
        EXPECT_NEAR(zoom.scale, 2, 1e-9);
        EXPECT_NEAR(zoom.center.x(), c.centre.x(), 1e-3);
        EXPECT_NEAR(zoom.center.y(), c.centre.y(), 1e-3);
    }
}

// Not following, every segment frames the clicks inside it (edges included), whatever order
// the log holds them in, and a segment the drawing leaves out takes none of them.
TEST(ZoomCentreTest, EachSegmentFramesItsOwnClicks) {
    // A NaN end gives a segment that is left out of the drawing, so the click at 1 s, which sits
    // after its start, moves no centre.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ProjectSettings settings = zoomed({segment(0.5, nan), segment(2, 6), segment(8, 12), segment(14, 18)}, false);
    const FrameRenderer renderer(
        settings, {1440, 900},
        makeEvents(20, {{0, 0.5, 0.5}, {20, 0.5, 0.5}},
                   {{11, 0.7, 0.5}, {6, 0.4, 0.5}, {1, 0.9, 0.9}, {2, 0.2, 0.3}, {8, 0.5, 0.7}, {7, 0.1, 0.1}}));
    const struct {
        double t;
        QPointF centre;
    } cases[] = {
        {4, {0.3, 0.4}},   // clicks at 2 s and 6 s, on the segment's edges
        {10, {0.6, 0.6}},  // clicks at 8 s and 11 s; the one at 7 s lies between segments
        {16, {0.5, 0.5}},  // no click inside: the pointer at the segment's middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const ZoomState zoom = renderer.zoom(c.t);
        EXPECT_NEAR(zoom.scale, 2, 1e-9);
        EXPECT_NEAR(zoom.center.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(zoom.center.y(), c.centre.y(), 1e-9);
    }
}

// Where segments overlap, the one listed first frames its clicks, wherever it starts.
TEST(ZoomCentreTest, OverlappingSegmentsTheFirstListedFrames) {
    // There is no pointer track, so only the clicks can set a centre.
    const RecordingEvents events = makeEvents(20, {}, {{3, 0.3, 0.3}, {5, 0.6, 0.6}, {7, 0.3, 0.3}});
    const ZoomSegment wide = segment(2, 8);    // clicks at 3, 5 and 7 s: mean (0.4, 0.4)
    const ZoomSegment narrow = segment(4, 6);  // the click at 5 s
    const struct {
        const char* name;
        std::vector<ZoomSegment> zooms;
        QPointF centre;
    } cases[] = {
        {"the wide one first", {wide, narrow}, {0.4, 0.4}},
        {"the narrow one first", {narrow, wide}, {0.6, 0.6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameRenderer renderer(zoomed(c.zooms, false), {1440, 900}, events);
        // 5 s lies inside both segments, and only the click at 5 s lies inside the narrow one.
        const ZoomState zoom = renderer.zoom(5);
        EXPECT_NEAR(zoom.center.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(zoom.center.y(), c.centre.y(), 1e-9);
    }
}

TEST(ZoomCentreTest, PointerStaysInTheMiddleOfTheWindow) {
    // No smoothing on the drawn pointer (cursorSmoothing 1.25 gives ω = 0): it jumps to 0.9 at
    // 10 s, while the slow follow track is still near 0.6 a grid step later.
    ProjectSettings settings = zoomed({segment(0, 20)});
    settings.cursorSmoothing = 1.25;
    const FrameRenderer renderer(settings, {1440, 900},
                                 makeEvents(20, {{0, 0.6, 0.5}, {10, 0.6, 0.5}, {10, 0.9, 0.5}}));
    // One step of 1/120 s after the jump, before the slow follow track can catch up.
    const double t = 10 + 1 / 120.0;
    const ZoomState zoom = renderer.zoom(t);
    const double pointer = renderer.cursor()->position(t).x();
    EXPECT_NEAR(pointer, 0.9, 1e-9);
    EXPECT_NEAR(renderer.camera()->position(t).x(), 0.6, 1e-3);
    // The window (half a frame wide at 2×) leaves the slow track to keep the pointer well inside:
    // away from the window's outer fifths.
    const double halfWindow = 0.5 / zoom.scale;
    EXPECT_GT(zoom.center.x(), 0.6 + 0.05) << "moved towards the pointer";
    // With the half window at 0.25, the pointer may sit at most 0.2 from the centre, so the centre
    // must be at least 0.7.
    EXPECT_LE(std::abs(pointer - zoom.center.x()), 0.8 * halfWindow);
    EXPECT_NEAR(zoom.center.y(), 0.5, 1e-9);
}

// Scales up to 4 and a pointer that wanders outside the unit square (-0.5, 1.4, 1.2) test the
// clamping. It is swept every 0.01 s, including through the handovers.
TEST(ZoomCentreTest, WindowAlwaysLiesInsideTheFrame) {
    ProjectSettings settings = zoomed({segment(1, 3, 1.5), segment(3, 6, 4), segment(7, 9, 2.5)});
    const FrameRenderer renderer(settings, {1440, 900},
                                 makeEvents(10, {{0, -0.5, 0.1}, {3, 1.4, 1.2}, {6, 0.0, 0.0}, {9, 1, 1}}));
    for (double t = 0; t < 10; t += 0.01) {
        const ZoomState zoom = renderer.zoom(t);
        ASSERT_GE(zoom.scale, 1);
        const double half = 0.5 / zoom.scale;
        ASSERT_GE(zoom.center.x() - half, -1e-12) << t;
        ASSERT_LE(zoom.center.x() + half, 1 + 1e-12) << t;
        ASSERT_GE(zoom.center.y() - half, -1e-12) << t;
        ASSERT_LE(zoom.center.y() + half, 1 + 1e-12) << t;
    }
}

}  // namespace
}  // namespace lumivid
