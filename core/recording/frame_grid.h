#pragma once

#include <cstdint>
#include <optional>

namespace lumivid {

// Where a frame goes on a movie's frame grid. `position` is its time in frames from the
// movie's start, `lastSlot` the slot the frame before took (−1 for none). A frame goes to the
// nearest slot, except that one up to a frame late goes to the free slot just before it: a
// capture thread that wakes a little late must not push its frame onto the next tick's slot,
// where the next frame, on time, would find it taken and be lost, leaving a hole behind. No
// slot when the nearest one is taken already.
std::optional<std::int64_t> gridSlot(double position, std::int64_t lastSlot);

}  // namespace lumivid
