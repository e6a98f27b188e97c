#pragma once

#include <memory>
#include <span>
#include <vector>

#include "core/common/error.h"

namespace lumivid {

// Plays sound faster or slower without changing its pitch (libavfilter's atempo), for the
// sped-up and slowed-down stretches of a reel. Works on the engine's sound format:
// interleaved float stereo at 48 kHz. Sound goes in piece by piece; what comes out, the last
// of it only after finish(), lasts exactly round(input / rate) frames, so a stretch keeps
// its place against the video.
class SoundTempo {
public:
    // rate > 0: 2 plays twice as fast. Rates outside atempo's 0.5-2 run through a chain of
    // stages (see stagesFor), which sounds better than one large step.
    static Result<SoundTempo> create(double rate);

    // The atempo stages a rate is split into, each within [0.5, 2], whose product is the
    // rate (0.25 = 0.5 x 0.5, 3 = 2 x 1.5).
    static std::vector<double> stagesFor(double rate);

    SoundTempo(SoundTempo&&) noexcept;
    SoundTempo& operator=(SoundTempo&&) noexcept;
    ~SoundTempo();

    double rate() const;

    // Returns what is ready so far (may be empty while the filter fills its window).
    Result<std::vector<float>> process(std::span<const float> interleavedStereo);

    // Flushes the rest, trimmed or padded with silence to the exact length. The tempo takes
    // no more sound afterwards.
    Result<std::vector<float>> finish();

private:
    struct State;
    explicit SoundTempo(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
