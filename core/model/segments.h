#pragma once

#include <concepts>

#include "core/common/uuid.h"

namespace lumivid {

// Ranges of source time. Nothing here enforces start < end: the editing operations keep lists
// tidy, and a stored file may hold anything.

struct ZoomSegment {
    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    double scale = 2.0;  // magnification inside the range

    bool operator==(const ZoomSegment&) const = default;
};

struct CutSegment {
    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;

    bool operator==(const CutSegment&) const = default;
};

struct SpeedSegment {
    Uuid id = Uuid::random();
    double start = 0;
    double end = 0;
    double rate = 2.0;  // playback rate inside the range

    bool operator==(const SpeedSegment&) const = default;
};

// What the generic list operations need of a segment.
template <typename S>
concept TimeSegment = requires(S s) {
    { s.id } -> std::convertible_to<Uuid>;
    { s.start } -> std::convertible_to<double>;
    { s.end } -> std::convertible_to<double>;
};

}  // namespace lumivid
