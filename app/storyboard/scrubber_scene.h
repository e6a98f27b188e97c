#pragma once

#include <vector>

#include "app/storyboard/edge_handle.h"
#include "app/storyboard/scrubber_bars.h"
#include "core/common/uuid.h"

namespace lumivid {

// What the scrubber's track and handles show, in source seconds: the reel's segments and trims
// and a handle on every shot boundary, each with how far it shows. At rest every mark shows
// whole; while the reel slides from one edit to the next (ScrubberTransition), marks stand
// between their old and new places, and those that come or go are half faded.
struct ScrubberScene {
    struct Bar {
        Uuid id;
        double start = 0;
        double end = 0;
        double opacity = 1;

        bool operator==(const Bar&) const = default;
    };
    struct Handle {
        double at = 0;
        EdgeRole role = EdgeRole::edge;
        // The handle's place in the boundary list it belongs to; none for one that is going.
        int index = -1;
        double opacity = 1;

        bool operator==(const Handle&) const = default;
    };

    std::vector<Bar> zooms;
    std::vector<Bar> speeds;
    std::vector<Bar> cuts;
    double trimStart = 0;
    double trimEnd = 0;  // the recording's end when nothing is trimmed there
    std::vector<Handle> handles;

    // The scene at rest of a reel's track and its shot boundaries.
    static ScrubberScene of(const TrackBars& bars, const std::vector<double>& boundaries, double durationSeconds);

    bool operator==(const ScrubberScene&) const = default;
};

}  // namespace lumivid
