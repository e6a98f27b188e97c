#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "core/model/project_settings.h"
#include "core/shots/shot.h"
#include "core/shots/storyboard.h"

namespace lumivid::test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();
// Times built from decimal literals and sums; this much is the same time.
inline constexpr double kTimeEps = 1e-9;

// Identifiers that a case can name, so expectations can say which segment a piece came from.
inline Uuid fixedId(std::uint8_t n) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = n;
    bytes[6] = 0x40;
    return Uuid(bytes);
}

// The named segments of the shot tables: two zooms, a cut and a speed change.
inline const Uuid Z1 = fixedId(1);
inline const Uuid Z2 = fixedId(2);
inline const Uuid C1 = fixedId(3);
inline const Uuid S1 = fixedId(4);

inline ZoomSegment zoom(double start, double end, double scale = 2.0, Uuid id = Uuid::random()) {
    return ZoomSegment{id, start, end, scale};
}
inline CutSegment cutSegment(double start, double end, Uuid id = Uuid::random()) { return CutSegment{id, start, end}; }
inline SpeedSegment speed(double start, double end, double rate = 2.0, Uuid id = Uuid::random()) {
    return SpeedSegment{id, start, end, rate};
}

struct Span {
    double start = 0;
    double end = 0;
};

inline std::vector<Span> spansOf(const std::vector<Shot>& shots) {
    std::vector<Span> out;
    for (const Shot& s : shots) out.push_back({s.start, s.end});
    return out;
}

template <typename S>
std::vector<Span> spansOf(const std::vector<S>& segments) {
    std::vector<Span> out;
    for (const S& s : segments) out.push_back({s.start, s.end});
    return out;
}

inline bool operator==(const Span& a, const Span& b) {
    return std::abs(a.start - b.start) < kTimeEps && std::abs(a.end - b.end) < kTimeEps;
}
inline std::ostream& operator<<(std::ostream& os, const Span& s) {
    return os << '[' << s.start << ", " << s.end << ']';
}

inline std::vector<Shot> shotsOf(const ProjectSettings& settings, double duration = 10.0) {
    return Storyboard::shots(settings, duration);
}

// The shot of the current list that starts at `start` (a test's way of "the user picks a card").
inline Shot shotStarting(const ProjectSettings& settings, double start, double duration = 10.0) {
    for (const Shot& s : Storyboard::shots(settings, duration))
        if (std::abs(s.start - start) < kTimeEps) return s;
    ADD_FAILURE() << "no shot starts at " << start;
    return Shot{};
}

// Dice for the randomized tests, from a fixed seed so a failing run can be replayed.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(engine_); }
    std::size_t index(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_); }
    bool chance(double p) { return uniform(0, 1) < p; }
    template <typename T>
    T pick(const std::vector<T>& options) {
        return options[index(options.size())];
    }

private:
    std::mt19937_64 engine_;
};

// `count` seeds `step` apart, or the one seed the environment variable `variable` names.
inline std::vector<std::uint64_t> seedsOrFrom(const char* variable, std::uint64_t count, std::uint64_t step) {
    if (const char* env = std::getenv(variable)) return {std::strtoull(env, nullptr, 10)};
    std::vector<std::uint64_t> out;
    for (std::uint64_t s = 1; s <= count; ++s) out.push_back(s * step);
    return out;
}

}  // namespace lumivid::test
