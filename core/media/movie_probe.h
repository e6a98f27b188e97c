#pragma once

#include <filesystem>
#include <optional>

#include "core/common/error.h"
#include "core/media/movie_tracks.h"

namespace lumivid {

// What registering a reel needs to know of a movie file.
struct MovieProbe {
    bool hasVideo = false;
    int width = 0;  // displayed frame size of the first video stream (its rotation applied)
    int height = 0;
    double durationSeconds = 0;  // the container's duration, or the longest stream's
    bool hasAudio = false;
    // Where the picture and the sound lie on the movie's timeline, as a composition lays them
    // (MovieTracks); none where the container does not say.
    std::optional<MediaRange> picture = std::nullopt;
    std::optional<MediaRange> sound = std::nullopt;

    // The length of a reel made of the movie: its picture's, from its first picture to its
    // last (sound that runs on past the picture is not part of it); the container's where the
    // picture's extent is unknown.
    double reelSeconds() const { return picture ? picture->duration() : durationSeconds; }
};

// Fails when the file cannot be opened or read as a movie container.
Result<MovieProbe> probeMovie(const std::filesystem::path& path);

// Whether the movie holds an audio stream; a movie that cannot be read has none.
bool movieHasSound(const std::filesystem::path& path);

}  // namespace lumivid
