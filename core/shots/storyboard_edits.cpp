#include "core/shots/storyboard_edits.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

#include "core/shots/storyboard.h"
#include "core/shots/storyboard_segments.h"

namespace lumivid::Storyboard {

namespace {

// A scale up to this is no zoom at all.
constexpr double kNoZoomScale = 1.01;
// Rates closer than this to 1 are normal speed.
constexpr double kSameRate = 0.001;
// A split "exactly minShot" from an edge is allowed, but 2.3 − 2.0 is a hair below 0.3 in
// doubles; this much slack lets the decimal times the user sees behave as written.
constexpr double kLengthSlack = 1e-9;

bool near(double a, double b) { return std::abs(a - b) < tolerance; }

// Shots come from the shot list and so have finite edges; a hand-made shot without them would
// only smear non-numbers into the lists.
bool hasFiniteRange(const Shot& shot) { return std::isfinite(shot.start) && std::isfinite(shot.end); }

bool isZoom(double scale) { return scale > kNoZoomScale; }  // a scale that is not a number is none
bool isNormalRate(double rate) { return !(std::abs(rate - 1.0) > kSameRate); }

// Splits in ascending order. A split that is not a number (a damaged file) goes last instead of
// breaking the sort's ordering.
void sortSplits(std::vector<double>& splits) {
    std::sort(splits.begin(), splits.end(), [](double x, double y) {
        if (std::isnan(x)) return false;
        if (std::isnan(y)) return true;
        return x < y;
    });
}

// Drops segments shorter than the tolerance; one whose length is not a number goes too.
template <typename S>
void dropSlivers(std::vector<S>& list) {
    std::erase_if(list, [](const S& s) { return !(s.end - s.start >= tolerance); });
}

template <typename S>
void moveEdges(std::vector<S>& list, double x, double to) {
    for (S& segment : list) {
        if (near(segment.start, x)) segment.start = to;
        if (near(segment.end, x)) segment.end = to;
    }
}

}  // namespace

void setZoom(ProjectSettings& settings, const Shot& shot, double scale) {
    if (!hasFiniteRange(shot)) return;
    if (!isZoom(scale)) {
        settings.zooms = subtract(settings.zooms, shot.start, shot.end);
    } else {
        auto own = settings.zooms.end();
        if (shot.zoomID)
            own = std::find_if(settings.zooms.begin(), settings.zooms.end(),
                               [&](const ZoomSegment& z) { return z.id == *shot.zoomID; });
        // The shot's own zoom, spanning just the shot, changes in place and keeps its identity.
        if (own != settings.zooms.end() && near(own->start, shot.start) && near(own->end, shot.end)) {
            own->scale = scale;
        } else {
            settings.zooms = subtract(settings.zooms, shot.start, shot.end);
            settings.zooms.push_back(ZoomSegment{Uuid::random(), shot.start, shot.end, scale});
        }
    }
    normalize(settings);
}

void setSpeed(ProjectSettings& settings, const Shot& shot, double rate) {
    if (!hasFiniteRange(shot)) return;
    // Never changed in place: normalize may then join the new segment to a neighbour of its rate.
    settings.speeds = subtract(settings.speeds, shot.start, shot.end);
    if (!isNormalRate(rate)) settings.speeds.push_back(SpeedSegment{Uuid::random(), shot.start, shot.end, rate});
    normalize(settings);
}

void cut(ProjectSettings& settings, const Shot& shot) {
    if (!hasFiniteRange(shot)) return;
    settings.cuts = subtract(settings.cuts, shot.start, shot.end);
    settings.cuts.push_back(CutSegment{Uuid::random(), shot.start, shot.end});
    normalize(settings);
}

void restore(ProjectSettings& settings, const Shot& shot) {
    if (!hasFiniteRange(shot)) return;
    settings.cuts = subtract(settings.cuts, shot.start, shot.end);
    normalize(settings);
}

bool split(ProjectSettings& settings, double at, double durationSeconds) {
    return split(settings, at, shots(settings, durationSeconds));
}

bool split(ProjectSettings& settings, double at, const std::vector<Shot>& list) {
    const std::optional<Shot> target = shot(at, list);
    if (!target) return false;
    if (at - target->start < minShot - kLengthSlack || target->end - at < minShot - kLengthSlack) return false;
    // Both halves keep the kind, scale and rate of the shot they came from.
    settings.zooms = splitSegments(settings.zooms, at);
    settings.speeds = splitSegments(settings.speeds, at);
    settings.cuts = splitSegments(settings.cuts, at);
    settings.splits.push_back(at);
    sortSplits(settings.splits);
    return true;
}

bool joinWithNext(ProjectSettings& settings, const Shot& shot, double durationSeconds) {
    return joinWithNext(settings, shot, shots(settings, durationSeconds));
}

bool joinWithNext(ProjectSettings& settings, const Shot& shot, const std::vector<Shot>& list) {
    const std::optional<std::size_t> found = indexStartingAt(shot.start, list);
    if (!found || *found + 1 == list.size()) return false;
    const Shot& first = list[*found];
    const Shot& next = list[*found + 1];
    const double a = first.start;
    const double b = next.end;

    std::erase_if(settings.splits, [&](double t) { return near(t, first.end); });
    // The joined shot takes the first shot's look over the whole range.
    settings.zooms = subtract(settings.zooms, a, b);
    if (isZoom(first.scale)) settings.zooms.push_back(ZoomSegment{Uuid::random(), a, b, first.scale});
    settings.speeds = subtract(settings.speeds, a, b);
    if (!isNormalRate(first.rate)) settings.speeds.push_back(SpeedSegment{Uuid::random(), a, b, first.rate});
    settings.cuts = subtract(settings.cuts, a, b);
    if (first.kind == Shot::Kind::cut) settings.cuts.push_back(CutSegment{Uuid::random(), a, b});
    normalize(settings);
    return true;
}

double moveBoundary(ProjectSettings& settings, double from, double to, double durationSeconds) {
    return moveBoundary(settings, from, to, durationSeconds, shots(settings, durationSeconds));
}

double moveBoundary(ProjectSettings& settings, double from, double to, double durationSeconds,
                    const std::vector<Shot>& list) {
    // A wanted time that is not a number would clamp to the lower bound: treat it as no move.
    if (std::isnan(to)) return from;
    const std::vector<double> edges = boundaries(list);
    const auto found = std::find_if(edges.begin(), edges.end(), [&](double x) { return near(x, from); });
    if (found == edges.end()) return from;
    const auto i = static_cast<std::size_t>(found - edges.begin());
    const bool isFirst = i == 0;
    const bool isLast = i + 1 == edges.size();
    const double x = *found;

    // Both neighbouring shots keep minShot; the reel's outer edges may reach the recording's ends.
    const double lower = isFirst ? 0.0 : edges[i - 1] + minShot;
    const double upper = isLast ? durationSeconds : edges[i + 1] - minShot;
    if (lower > upper) return from;
    const double moved = std::min(upper, std::max(lower, to));

    moveEdges(settings.zooms, x, moved);
    moveEdges(settings.cuts, x, moved);
    moveEdges(settings.speeds, x, moved);
    for (double& t : settings.splits)
        if (near(t, x)) t = moved;
    if (isFirst) settings.trimStart = moved;
    if (isLast) {
        // An end trim this close to the recording's end is no trim at all.
        if (moved < durationSeconds - 0.01)
            settings.trimEnd = moved;
        else
            settings.trimEnd.reset();
    }
    dropSlivers(settings.zooms);
    dropSlivers(settings.cuts);
    dropSlivers(settings.speeds);
    return moved;
}

}  // namespace lumivid::Storyboard
