#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <initializer_list>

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

namespace lumivid::detail {

// Hashes every field in declaration order; std::hash<double> already hashes -0.0 like 0.0,
// matching equality.
inline std::size_t hashFields(std::initializer_list<std::size_t> hashes) {
    std::size_t seed = 0;
    for (auto h : hashes) seed ^= h + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
    return seed;
}

}  // namespace lumivid::detail

template <>
struct std::hash<lumivid::ZoomSegment> {
    std::size_t operator()(const lumivid::ZoomSegment& s) const noexcept {
        return lumivid::detail::hashFields({std::hash<lumivid::Uuid>{}(s.id), std::hash<double>{}(s.start),
                                            std::hash<double>{}(s.end), std::hash<double>{}(s.scale)});
    }
};

template <>
struct std::hash<lumivid::CutSegment> {
    std::size_t operator()(const lumivid::CutSegment& s) const noexcept {
        return lumivid::detail::hashFields(
            {std::hash<lumivid::Uuid>{}(s.id), std::hash<double>{}(s.start), std::hash<double>{}(s.end)});
    }
};

template <>
struct std::hash<lumivid::SpeedSegment> {
    std::size_t operator()(const lumivid::SpeedSegment& s) const noexcept {
        return lumivid::detail::hashFields({std::hash<lumivid::Uuid>{}(s.id), std::hash<double>{}(s.start),
                                            std::hash<double>{}(s.end), std::hash<double>{}(s.rate)});
    }
};
