/*
 * Tests Storyboard::checkInvariants against a 20 s recording. Each case applies one change to
 * default settings and states whether every rule should still hold. A broken rule comes back as
 * text, which is printed when a case fails.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "core/shots/storyboard_invariants.h"

namespace lumivid {
namespace {

// The zoom running to 21 s and the end trim at 25 s break rules only because they pass this
// length.
constexpr double kSeconds = 20;

TEST(StoryboardInvariants, NameTheFirstBrokenRule) {
    // Given to both a zoom and a cut, so identifiers must be unique across segment kinds, not only
    // within one list.
    const Uuid shared = Uuid::random();
    const struct {
        const char* name;
        std::function<void(ProjectSettings&)> change;
        bool holds;
    } cases[] = {
        {"a fresh reel", [](ProjectSettings&) {}, true},
        {"zooms, cuts, speeds, splits and trims in place",
         [](ProjectSettings& s) {
             s.trimStart = 1;
             s.trimEnd = 19;
             s.zooms = {ZoomSegment{Uuid::random(), 2, 5, 2.0}};
             s.cuts = {CutSegment{Uuid::random(), 6, 8}};
             s.speeds = {SpeedSegment{Uuid::random(), 9, 12, 2.0}};
             s.splits = {15};
         },
         true},
        {"a zoom past the end", [](ProjectSettings& s) { s.zooms = {ZoomSegment{Uuid::random(), 18, 21, 2.0}}; },
         false},
        {"a cut backwards", [](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 8, 6}}; }, false},
        {"a speed that is not a number",
         [](ProjectSettings& s) {
             s.speeds = {SpeedSegment{Uuid::random(), std::numeric_limits<double>::quiet_NaN(), 4, 2.0}};
         },
         false},
        {"two segments with one identifier",
         [&shared](ProjectSettings& s) {
             s.zooms = {ZoomSegment{shared, 2, 5, 2.0}};
             s.cuts = {CutSegment{shared, 6, 8}};
         },
         false},
        {"the start trim after the end trim",
         [](ProjectSettings& s) {
             s.trimStart = 12;
             s.trimEnd = 10;
         },
         false},
        {"an end trim past the recording", [](ProjectSettings& s) { s.trimEnd = 25; }, false},
        {"a split before the recording", [](ProjectSettings& s) { s.splits = {-1}; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        c.change(settings);
        const auto broken = Storyboard::checkInvariants(settings, kSeconds);
        // value_or supplies the message to print, which is empty when every rule holds.
        EXPECT_EQ(!broken.has_value(), c.holds) << broken.value_or("");
    }
}

}  // namespace
}  // namespace lumivid
