/*
 * Tests ScrubberTransition, which blends two ScrubberScenes over a 60 s recording, by sampling the
 * blend halfway and at its end. Handles and zoom bars are flattened to sorted (place, opacity)
 * pairs, so the order in which the transition emits them does not matter. In slide style, a
 * matched item moves toward its new place at full opacity, and an item that appears or vanishes
 * sits at half opacity where it stands. In crossFade style, a moved item shows at both of its
 * places at half opacity. Zoom bars are matched by their Uuid.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "app/storyboard/scrubber_transition.h"

namespace lumivid {
namespace {

using Shown = std::vector<std::pair<double, double>>;  // place, opacity; sorted
using Style = ScrubberTransition::Style;

// Builds a scene over a 60 s recording. The bars default to empty, so handle-only cases need to
// pass only boundaries.
ScrubberScene sceneOf(const std::vector<double>& boundaries, const TrackBars& bars = {}) {
    return ScrubberScene::of(bars, boundaries, 60);
}

// Sorting lets fading cases, which yield both an old and a new entry, be compared against a fixed
// list.
Shown handlesOf(const ScrubberScene& scene) {
    Shown out;
    for (const ScrubberScene::Handle& handle : scene.handles) out.emplace_back(handle.at, handle.opacity);
    std::sort(out.begin(), out.end());
    return out;
}

// Same flattening as handlesOf, keyed on each zoom bar's start.
Shown zoomsOf(const ScrubberScene& scene) {
    Shown out;
    for (const ScrubberScene::Bar& bar : scene.zooms) out.emplace_back(bar.start, bar.opacity);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ScrubberTransitionTest, HandlesHalfwayBetweenTwoBoundaryLists) {
    struct Case {
        const char* what;
        std::vector<double> from;
        std::vector<double> to;
        Style style;
        Shown halfway;
    };
    // Worked cases: the edge moving from 20 to 14 is at 17 halfway. In the trims case the brackets
    // 0→6 and 60→56 stand at 3 and 58, while the new edge at 40 fades in at 0.5.
    const Case cases[] = {
        {"as many boundaries: each handle keeps its place in the list",
         {0, 20, 30, 60},
         {0, 14, 30, 60},
         Style::slide,
         {{0, 1}, {17, 1}, {30, 1}, {60, 1}}},
        {"a split undone: its edge fades where it stood",
         {0, 10, 20, 30, 60},
         {0, 20, 30, 60},
         Style::slide,
         {{0, 1}, {10, 0.5}, {20, 1}, {30, 1}, {60, 1}}},
        {"a split made: the new edge fades in",
         {0, 20, 60},
         {0, 10, 20, 60},
         Style::slide,
         {{0, 1}, {10, 0.5}, {20, 1}, {60, 1}}},
        {"trims and a new edge at once: the brackets slide, the edges that stay stand",
         {0, 20, 30, 60},
         {6, 20, 30, 40, 56},
         Style::slide,
         {{3, 1}, {20, 1}, {30, 1}, {40, 0.5}, {58, 1}}},
        {"less motion: a moved edge fades out and in",
         {0, 20, 30, 60},
         {0, 14, 30, 60},
         Style::crossFade,
         {{0, 1}, {14, 0.5}, {20, 0.5}, {30, 1}, {60, 1}}},
        {"every shot gone", {0, 60}, {}, Style::slide, {{0, 0.5}, {60, 0.5}}},
    };
    for (const Case& c : cases) {
        const ScrubberTransition transition(sceneOf(c.from), sceneOf(c.to), c.style);
        EXPECT_EQ(handlesOf(transition.at(0.5)), c.halfway) << c.what;
        // At t = 1.0 the transition must equal the target scene exactly, so no half-faded leftover
        // may remain.
        EXPECT_EQ(transition.at(1.0), sceneOf(c.to)) << c.what << ": at the end, the new scene";
    }
}

TEST(ScrubberTransitionTest, BarsHalfwayFollowTheirIdentity) {
    const Uuid moved = Uuid::random();
    const Uuid going = Uuid::random();
    const Uuid coming = Uuid::random();
    // Wraps zoom segments in otherwise empty TrackBars, so only the bars differ between the two
    // scenes.
    const auto zooms = [](std::vector<ZoomSegment> segments) {
        TrackBars bars;
        bars.zooms = std::move(segments);
        return bars;
    };
    struct Case {
        const char* what;
        TrackBars from;
        TrackBars to;
        Style style;
        Shown halfway;  // start, opacity
    };
    // The moved zoom keeps its Uuid, so its start slides from 14 to 17 halfway. The going and
    // coming zooms have distinct Uuids, so they fade instead of sliding.
    const Case cases[] = {
        {"a zoom whose start moved slides",
         zooms({{moved, 14, 30, 2}}),
         zooms({{moved, 20, 30, 2}}),
         Style::slide,
         {{17, 1}}},
        {"one that goes fades out where it was, one that comes fades in",
         zooms({{moved, 14, 30, 2}, {going, 40, 45, 2}}),
         zooms({{moved, 14, 30, 2}, {coming, 50, 55, 2}}),
         Style::slide,
         {{14, 1}, {40, 0.5}, {50, 0.5}}},
        {"less motion: the moved zoom fades at both places",
         zooms({{moved, 14, 30, 2}}),
         zooms({{moved, 20, 30, 2}}),
         Style::crossFade,
         {{14, 0.5}, {20, 0.5}}},
    };
    for (const Case& c : cases) {
        const ScrubberTransition transition(sceneOf({}, c.from), sceneOf({}, c.to), c.style);
        EXPECT_EQ(zoomsOf(transition.at(0.5)), c.halfway) << c.what;
    }
}

}  // namespace
}  // namespace lumivid
