#pragma once

#include <cstddef>

namespace lumivid {

// How wide a pipeline runs.
struct PipelineLimits {
    int workers = 1;         // threads that draw
    int framesInFlight = 2;  // frames between decoding and writing at most (bounds memory)

    // One worker per core and a frame in flight for each, plus the one being decoded and the
    // one being encoded: as few as keep every core busy; and no more frames than
    // `memoryBudgetBytes` holds, so a 4K render does not take four times the memory of a 1080p
    // one. The count never depends on the reel's length.
    static PipelineLimits forFrames(std::size_t bytesPerFrame, std::size_t memoryBudgetBytes = std::size_t{384} << 20);
};

}  // namespace lumivid
