#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/common/error.h"
#include "core/composition/reel_composition.h"

namespace lumivid {

// The sound of a composition, read in order from output time 0 or from any time seek() moves
// to: each sound piece at its own
// rate with its pitch kept, silence wherever no piece plays. Each piece lasts exactly its
// length on the map, to the sample (also at a rate like 1.0005, whose change a listener cannot
// hear but whose drift over a long piece one could see against the picture), so the sound
// stays in step with the frames to the end. Streams: memory stays the same however long the
// reel. Used from one thread at a time.
class CompositionSound {
public:
    static constexpr int kSampleRate = 48000;

    // Fails when the composition has sound and raw.mov's sound cannot be opened.
    static Result<CompositionSound> open(const ReelComposition& composition);

    CompositionSound(CompositionSound&&) noexcept;
    CompositionSound& operator=(CompositionSound&&) noexcept;
    ~CompositionSound();

    // The output sample at a time: sample boundaries of pieces and frames are both rounded
    // with this one rule, so they agree.
    static std::int64_t sampleAt(double seconds);

    // Stereo frames of the whole sound: the composition's duration at 48 kHz.
    std::int64_t totalFrames() const;
    // Stereo frames read so far.
    std::int64_t position() const;

    // Moves the reading position to output time `outputSeconds` (clamped to the sound; a time
    // that is not a number goes to the start). What follows is what a read from 0 gives from
    // there on: the same samples, except more than two seconds of source into a sped-up or
    // slowed-down piece, where the stretch starts afresh shortly before the point and the
    // sound is the same without matching sample for sample. Errors show in the next read().
    void seek(double outputSeconds);

    // The next `frameCount` stereo frames, interleaved (2 x frameCount floats). Past the end it
    // gives silence.
    Result<std::vector<float>> read(std::int64_t frameCount);

private:
    struct State;
    explicit CompositionSound(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
