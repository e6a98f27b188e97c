#include "platform/pointer/pointer_trail.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivid {

void PointerTrail::add(const PointerSample& sample) {
    if (!samples_.empty() && sample.hostTime <= samples_.back().hostTime) return;
    samples_.push_back(sample);
    while (samples_.front().hostTime < sample.hostTime - kKeptSeconds) samples_.pop_front();
}

std::optional<QPoint> PointerTrail::positionAt(double hostTime) const {
    if (samples_.empty()) return std::nullopt;
    const auto after = std::lower_bound(samples_.begin(), samples_.end(), hostTime,
                                        [](const PointerSample& s, double t) { return s.hostTime < t; });
    if (after == samples_.begin()) return samples_.front().position;
    if (after == samples_.end()) return samples_.back().position;
    const PointerSample& before = *std::prev(after);
    const double share = (hostTime - before.hostTime) / (after->hostTime - before.hostTime);
    const auto between = [share](int from, int to) {
        return static_cast<int>(std::lround(from + share * (to - from)));
    };
    return QPoint(between(before.position.x(), after->position.x()), between(before.position.y(), after->position.y()));
}

std::optional<double> PointerTrail::newestTime() const {
    if (samples_.empty()) return std::nullopt;
    return samples_.back().hostTime;
}

PointerTrail::Placed PointerTrail::place(const std::vector<PointerEvent>& events,
                                         const std::optional<PointerSample>& readAfter) {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Placed placed;
    const auto keep = [&](const PointerSample& sample) {
        const std::optional<double> newest = newestTime();
        if (newest && sample.hostTime <= *newest) return;
        add(sample);
        placed.samples.push_back(sample);
    };

    std::optional<double> firstMove;
    std::optional<double> lastMove;
    int moves = 0;
    for (const PointerEvent& event : events) {
        if (event.kind != PointerEvent::Kind::move) continue;
        ++moves;
        firstMove = std::min(firstMove.value_or(event.hostTime), event.hostTime);
        lastMove = std::max(lastMove.value_or(event.hostTime), event.hostTime);
    }

    // Where the pointer stood until the first move, and from when it stood where it was read.
    const double seenBefore = newestTime().value_or(-kNever);
    double leftAt = kNever;
    double arrivedAt = kNever;
    if (moves > 0) {
        leftAt = std::max(*firstMove, seenBefore);
        if (const std::optional<QPoint> before = positionAt(leftAt)) keep({leftAt, *before});
        if (readAfter) {
            arrivedAt =
                std::max(leftAt, *lastMove > leftAt ? std::min(*lastMove, readAfter->hostTime) : readAfter->hostTime);
            keep({arrivedAt, readAfter->position});
        }
    }
    if (readAfter) keep(*readAfter);

    int movesBefore = 0;
    for (const PointerEvent& event : events) {
        if (event.kind == PointerEvent::Kind::move) {
            ++movesBefore;
            continue;
        }
        double lookup = event.hostTime;
        if (moves == 0) {
            // No move event: the pointer stood still, or a program warped it (which sends none).
            // A warp is a jump, not a glide, and a press read with one is a script clicking
            // where it put the pointer: the position read after the press.
            lookup = readAfter ? readAfter->hostTime : std::max(lookup, seenBefore);
        } else if (movesBefore == 0) {
            lookup = std::clamp(lookup, seenBefore, leftAt);
        } else if (movesBefore == moves) {
            lookup = std::max(lookup, arrivedAt == kNever ? leftAt : arrivedAt);
        } else if (arrivedAt != kNever) {
            lookup = std::clamp(lookup, leftAt, arrivedAt);
        }
        if (const std::optional<QPoint> at = positionAt(lookup)) {
            placed.presses.push_back({event.hostTime, *at, event.button});
        }
    }
    return placed;
}

}  // namespace lumivid
