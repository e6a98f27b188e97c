#pragma once

#include <filesystem>

#include "core/common/error.h"

namespace lumivid {

// What registering a reel needs to know of a movie file.
struct MovieProbe {
    bool hasVideo = false;
    int width = 0;  // displayed frame size of the first video stream (its rotation applied)
    int height = 0;
    double durationSeconds = 0;  // the container's duration, or the longest stream's
    bool hasAudio = false;
};

// Fails when the file cannot be opened or read as a movie container.
Result<MovieProbe> probeMovie(const std::filesystem::path& path);

// Whether the movie holds an audio stream; a movie that cannot be read has none.
bool movieHasSound(const std::filesystem::path& path);

}  // namespace lumivid
