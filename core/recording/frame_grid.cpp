/*
 * Picks a frame's grid slot: a frame up to a frame late takes the next free slot, otherwise it
 * takes the nearest slot if that slot is free.
 */
#include "core/recording/frame_grid.h"

#include <cmath>

namespace lumivid {

std::optional<std::int64_t> gridSlot(double position, std::int64_t lastSlot) {
    const std::int64_t next = lastSlot + 1;
    const auto free = static_cast<double>(next);
    // With lastSlot 4: position 5.9 gives 5, position 7.2 gives 7, and position 3.8 rounds to the
    // taken slot 4, so no slot.
    if (position >= free - 0.5 && position < free + 1.0) return next;
    const std::int64_t nearest = std::llround(position);
    if (nearest <= lastSlot) return std::nullopt;
    return nearest;
}

}  // namespace lumivid
