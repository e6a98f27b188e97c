#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/common/error.h"

namespace lumivid {

// Plays sound faster or slower without changing its pitch (FFmpeg's atempo). Takes and gives
// interleaved float stereo at 48 kHz. One atempo stage keeps its best quality between half
// and double speed, so rates beyond that run through a chain of stages whose product is the
// rate (0.25 = 0.5 x 0.5, 3 = 2 x 1.5).
class TempoStretch {
public:
    // `rate` > 0: 2 plays twice as fast (half as long).
    static Result<TempoStretch> create(double rate);

    TempoStretch(TempoStretch&&) noexcept;
    TempoStretch& operator=(TempoStretch&&) noexcept;
    ~TempoStretch();

    // The stages a rate is split into, each within [0.5, 2].
    static std::vector<double> stagesFor(double rate);

    // Feeds sound in; the stretched sound it yields so far is appended to `out`.
    Status push(std::span<const float> interleavedStereo, std::vector<float>& out);
    // Ends the input and appends everything still held back to `out`.
    Status finish(std::vector<float>& out);

private:
    struct State;
    explicit TempoStretch(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
