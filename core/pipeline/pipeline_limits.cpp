#include "core/pipeline/pipeline_limits.h"

#include <algorithm>
#include <thread>

namespace lumivid {

PipelineLimits PipelineLimits::forFrames(std::size_t bytesPerFrame, std::size_t memoryBudgetBytes) {
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    const std::size_t fitting = memoryBudgetBytes / std::max<std::size_t>(bytesPerFrame, 1);
    // A frame for every drawing core, one being decoded and one being encoded: more would only
    // hold memory (and every frame held is a decoded picture the decoder cannot reuse yet).
    const std::size_t most = std::max<std::size_t>(3, static_cast<std::size_t>(cores) + 2);
    const int inFlight = static_cast<int>(std::clamp<std::size_t>(fitting, 3, most));
    return PipelineLimits{std::min(cores, inFlight), inFlight};
}

}  // namespace lumivid
