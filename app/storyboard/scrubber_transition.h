#pragma once

#include <utility>
#include <vector>

#include "app/storyboard/scrubber_scene.h"

namespace lumivid {

// The scrubber's way from one scene to the next after an undo or an animated edit. A mark
// found on both sides slides from its old place to its new one: a segment by its identity, a
// handle by its place in the boundary list when the list keeps its length, else the in and
// out brackets and the edges that stay put. What only one side has fades in or out where it
// stands. For a user who asked for less motion (`crossFade`) nothing slides: what moved fades
// out at its old place and in at its new one.
class ScrubberTransition {
public:
    enum class Style { slide, crossFade };

    ScrubberTransition(ScrubberScene from, ScrubberScene to, Style style);

    // The scene `progress` of the way, 0 the old scene and 1 the new; a spring may run a
    // little past 1 and back, and the places with it.
    ScrubberScene at(double progress) const;
    const ScrubberScene& to() const { return to_; }

private:
    // Indices into the old and the new scene's list; -1 where a side has no such mark.
    using Pair = std::pair<int, int>;

    ScrubberScene from_;
    ScrubberScene to_;
    std::vector<Pair> zooms_;
    std::vector<Pair> speeds_;
    std::vector<Pair> cuts_;
    std::vector<Pair> handles_;
};

}  // namespace lumivid
