#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/common/error.h"

namespace lumivid {

// Decodes the first sound stream of a movie to the engine's one sound format: interleaved
// 32-bit float stereo at 48 kHz (other rates and channel layouts are converted; surround is
// mixed down so that no side passes full scale where the channels did not). Positions
// are on the movie's own timeline; stretches where the movie has no sound read as silence.
// A reader is used from one thread at a time.
class AudioReader {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;

    // Fails when the file cannot be opened or holds no sound it can decode; a sound stream
    // without a single packet fails with LumividCode::soundTrackEmpty.
    static Result<AudioReader> open(const std::filesystem::path& path);

    AudioReader(AudioReader&&) noexcept;
    AudioReader& operator=(AudioReader&&) noexcept;
    ~AudioReader();

    double durationSeconds() const;  // of the sound stream, else the container

    // The next read starts at this time. Reading on from the current position needs no seek;
    // seeking near ahead just skips.
    Status seek(double timeSeconds);

    // Exactly `frameCount` stereo frames (2 x frameCount floats) from the current position,
    // which then moves past them.
    Result<std::vector<float>> read(std::int64_t frameCount);

private:
    struct State;
    explicit AudioReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The sound of [startSeconds, startSeconds + durationSeconds) of a movie, as AudioReader
// delivers it: round(durationSeconds x 48000) interleaved stereo frames.
Result<std::vector<float>> readAudioPcm(const std::filesystem::path& path, double startSeconds, double durationSeconds);

}  // namespace lumivid
