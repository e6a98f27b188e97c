/*
 * Checks a reel's settings against the storyboard's rules and returns the first one broken, in
 * words. checkInvariants checks the duration and trims first. It then runs checkSegments over
 * zooms, cuts and speeds with one shared identifier set, and checks the splits. Last, it builds
 * the shot list with shots() and checks its numbering, its edges and its span. Each check returns
 * at once, so their order decides which message a caller sees.
 */
#include "core/shots/storyboard_invariants.h"

#include <cmath>
#include <set>

#include "core/shots/storyboard.h"

namespace lumivid::Storyboard {

namespace {

// Edits clamp to the recording; arithmetic on the way may land a hair outside.
constexpr double kSlackSeconds = 1e-9;

// A non-finite time always fails; with duration 10, 10.0000000005 passes but 10.001 does not.
bool insideRecording(double t, double duration) {
    return std::isfinite(t) && t >= -kSlackSeconds && t <= duration + kSlackSeconds;
}

template <typename S>
std::optional<std::string> checkSegments(const std::vector<S>& list, const char* kind, double duration,
                                         std::set<Uuid>& seen) {
    for (const S& segment : list) {
        if (!insideRecording(segment.start, duration) || !insideRecording(segment.end, duration))
            return std::string(kind) + " segment outside the recording";
        if (!(segment.start < segment.end)) return std::string(kind) + " segment that ends before it starts";
        // The set is shared by all three lists, so a zoom and a cut with one identifier also count
        // as repeated.
        if (!seen.insert(segment.id).second) return std::string(kind) + " segment with a repeated identifier";
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkInvariants(const ProjectSettings& settings, double duration) {
    if (!std::isfinite(duration) || duration < 0) return "a recording without a length";
    // An absent end trim stands for the recording's end.
    const double trimEnd = settings.trimEnd.value_or(duration);
    if (!insideRecording(settings.trimStart, duration) || !insideRecording(trimEnd, duration))
        return "a trim outside the recording";
    if (settings.trimStart > trimEnd) return "a start trim after the end trim";

    std::set<Uuid> seen;
    if (auto broken = checkSegments(settings.zooms, "a zoom", duration, seen)) return broken;
    if (auto broken = checkSegments(settings.cuts, "a cut", duration, seen)) return broken;
    if (auto broken = checkSegments(settings.speeds, "a speed", duration, seen)) return broken;
    for (double split : settings.splits)
        if (!insideRecording(split, duration)) return "a split outside the recording";

    const std::vector<Shot> list = shots(settings, duration);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Shot& shot = list[i];
        if (shot.number != int(i) + 1) return "a shot numbered out of order";
        if (!(shot.start < shot.end)) return "an empty shot";
        // Compared exactly, since shots() gives each shot the previous shot's end edge as its
        // start.
        if (i > 0 && shot.start != list[i - 1].end) return "a gap or an overlap between two shots";
    }
    if (!list.empty()) {
        if (std::abs(list.front().start - settings.trimStart) > kSlackSeconds) return "shots that start after the trim";
        if (std::abs(list.back().end - trimEnd) > kSlackSeconds) return "shots that end before the trim";
    }
    return std::nullopt;
}

}  // namespace lumivid::Storyboard
