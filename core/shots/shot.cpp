#include "core/shots/shot.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "core/model/time_format.h"

namespace lumivid {

namespace {

constexpr double kSlowestRate = 0.25;
constexpr double kContainsSlack = 0.000001;

// "%.1f" without the C library's printf: an application may have switched LC_NUMERIC to a
// locale whose decimal mark is a comma, and the caption must read the same everywhere.
std::string oneDecimal(double value) {
    // Wide enough for the largest double written out in full.
    std::array<char, 400> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 1);
    if (error != std::errc{}) return "0.0";
    return std::string(buffer.data(), end);
}

}  // namespace

double effectiveRate(double rate) {
    if (std::isnan(rate)) return kSlowestRate;
    return std::max(rate, kSlowestRate);
}

bool Shot::operator==(const Shot& other) const {
    return number == other.number && start == other.start && end == other.end && kind == other.kind &&
           zoomID == other.zoomID && scale == other.scale && cutID == other.cutID && speedID == other.speedID &&
           rate == other.rate;
}

double Shot::outputDuration() const {
    if (kind == Kind::cut) return 0;
    return (end - start) / effectiveRate(rate);
}

bool Shot::contains(double t) const { return start - kContainsSlack <= t && t < end - kContainsSlack; }

std::string Shot::caption() const {
    switch (kind) {
        case Kind::zoom: return oneDecimal(scale) + "× · " + shortDuration(outputDuration());
        case Kind::wide: return "Wide · " + shortDuration(outputDuration());
        case Kind::cut: return "Cut · " + shortDuration(sourceDuration());
    }
    return {};
}

}  // namespace lumivid
