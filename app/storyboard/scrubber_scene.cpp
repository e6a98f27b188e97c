/*
 * Builds the scene at rest from a reel's track bars and boundaries. Every segment becomes a bar at
 * full opacity that keeps its id, so a transition can pair it by identity. An unset trim end
 * becomes the recording's end. Each boundary gets a handle with its role, its index in the list
 * and full opacity.
 */
#include "app/storyboard/scrubber_scene.h"

namespace lumivid {

namespace {

template <typename Segment>
std::vector<ScrubberScene::Bar> barsOf(const std::vector<Segment>& segments) {
    std::vector<ScrubberScene::Bar> out;
    out.reserve(segments.size());
    for (const Segment& segment : segments) out.push_back({segment.id, segment.start, segment.end, 1.0});
    return out;
}

}  // namespace

ScrubberScene ScrubberScene::of(const TrackBars& bars, const std::vector<double>& boundaries, double durationSeconds) {
    ScrubberScene scene;
    scene.zooms = barsOf(bars.zooms);
    scene.speeds = barsOf(bars.speeds);
    scene.cuts = barsOf(bars.cuts);
    scene.trimStart = bars.trimStart;
    scene.trimEnd = bars.trimEnd.value_or(durationSeconds);
    scene.handles.reserve(boundaries.size());
    for (std::size_t i = 0; i < boundaries.size(); ++i)
        scene.handles.push_back({boundaries[i], EdgeHandle::role(i, boundaries.size()), int(i), 1.0});
    return scene;
}

}  // namespace lumivid
