#pragma once

#include <deque>
#include <optional>
#include <vector>

#include <QPoint>

#include "platform/pointer/pointer_source.h"

namespace lumivid {

// One event of the pointer as the server reports it: a move (without a position) or a press,
// dated on the host clock.
struct PointerEvent {
    enum class Kind { move, press };

    Kind kind = Kind::move;
    double hostTime = 0.0;
    PointerButton button = PointerButton::left;
};

// The pointer's latest samples, to tell where it was at a moment just past: a press is dated by
// the server, and by the time it is read the pointer may have moved on. Kept in time order.
class PointerTrail {
public:
    // Samples further than this behind the newest are forgotten: a press is read long before.
    static constexpr double kKeptSeconds = 2.0;

    struct Placed {
        std::vector<PointerSample> samples;  // added to the trail, oldest first
        std::vector<PointerPress> presses;
    };

    // A sample no later than the newest one is ignored: the trail only moves forward.
    void add(const PointerSample& sample);
    // Where the pointer was at `hostTime`: between two samples on the straight line between
    // them, before the first at the first, after the newest at the newest; none while empty.
    std::optional<QPoint> positionAt(double hostTime) const;
    std::optional<double> newestTime() const;
    void clear() { samples_.clear(); }

    // Takes in the events read from the server in one go, in the order it sent them, and the
    // position read after them, whose reply came after every one of them (none when it could
    // not be read). A mouse moves the pointer only with move events: it stood where the trail
    // last saw it until the first move, and where it was read from the last move on. Those
    // become samples, and each press is placed between them by its order among the moves, and
    // by its time where moves came both before and after it (the server's clock counts whole
    // milliseconds, so its order is the finer of the two). A program that warps the pointer
    // sends no move event: a press read without any takes the position read after it.
    Placed place(const std::vector<PointerEvent>& events, const std::optional<PointerSample>& readAfter);

private:
    std::deque<PointerSample> samples_;
};

}  // namespace lumivid
