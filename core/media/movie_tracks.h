#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "core/common/error.h"

struct AVFormatContext;

namespace lumivid {

// A stretch of a movie's own timeline, in seconds.
struct MediaRange {
    double start = 0;
    double end = 0;

    double duration() const { return end - start; }
    bool operator==(const MediaRange&) const = default;
};

// What a composition needs to know of a movie before reading any picture or sound: whether it
// has a video and a sound stream, and where on its timeline each of them lies. A stream whose
// extent the container does not state has no range.
struct MovieTracks {
    bool hasVideo = false;
    bool hasSound = false;
    bool videoHasAlpha = false;  // the video's pixels carry transparency
    std::optional<MediaRange> video;
    std::optional<MediaRange> sound;

    // Fails with the media layer's error when the file cannot be opened or read as a movie.
    // FFmpeg decodes the first pictures to learn the video's format, seconds of them at
    // 8192 x 8192: `stopped` is heard between their packets (see openMovieInput), and a load it
    // stops fails with an error of the `cancelled` domain.
    static Result<MovieTracks> load(const std::filesystem::path& path, const std::function<bool()>& stopped = {});
    // The same of a movie already opened with its stream information read.
    static MovieTracks of(const AVFormatContext& input);
};

}  // namespace lumivid
