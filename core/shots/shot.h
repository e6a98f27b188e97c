#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/common/uuid.h"
#include "core/model/choices.h"

namespace lumivid {

// One card of the storyboard: a stretch of the kept source range with one look of zoom, speed
// and cut. Shots are never stored; the shot list is worked out from the settings each time.
struct Shot {
    enum class Kind { wide, zoom, cut };

    int number = 0;    // position in the shot list, from 1
    double start = 0;  // source seconds
    double end = 0;    // source seconds, after `start`
    Kind kind = Kind::wide;
    std::optional<Uuid> zoomID;   // the zoom that frames the shot
    double scale = 1.0;           // that zoom's scale, 1.0 without one
    std::optional<Uuid> cutID;    // the cut that removes the shot
    std::optional<Uuid> speedID;  // the speed segment over the shot
    double rate = 1.0;            // that speed's rate (at least 0.25), 1.0 without one
    // The card's lasting identity, carried across edits by ShotIds; 0 until a ShotIds gives one.
    std::uint64_t key = 0;

    // Everything but `key`. Equality answers "does the storyboard show anything different", and
    // the key is bookkeeping derived from the list before: a list that compares equal to the
    // one before gets the same keys again, so counting the key would only make a freshly worked
    // out list (keys 0) differ from the list on screen for no visible reason.
    bool operator==(const Shot& other) const;

    double mid() const { return start / 2 + end / 2; }  // halves first: no overflow near the largest double
    double sourceDuration() const { return end - start; }
    // Length in the finished video: nothing for a cut shot.
    double outputDuration() const;
    // Half-open, with a microsecond of slack so a time at a shared edge belongs to the later shot.
    bool contains(double t) const;
    // The storyboard card's text, e.g. "2.0× · 3.0s", "Wide · 10s", "Cut · 1.0s".
    std::string caption() const;
};

template <>
struct ChoiceList<Shot::Kind> {
    static constexpr std::array<std::pair<Shot::Kind, std::string_view>, 3> cases{{
        {Shot::Kind::wide, "wide"},
        {Shot::Kind::zoom, "zoom"},
        {Shot::Kind::cut, "cut"},
    }};
};

// A playback rate as the shot list uses it: never slower than a quarter, and a rate that is not
// a number plays at that slowest rate rather than poisoning every length computed from it.
double effectiveRate(double rate);

}  // namespace lumivid
