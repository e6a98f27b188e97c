#pragma once

// Movies of the kinds users bring to an import, made small at test time by ffmpeg's lavfi
// (never committed): a second or two of a flat red picture at 160 × 90, so a black frame
// anywhere shows, and a 440 Hz tone where the kind has sound.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lumivid::test {

enum class Brought {
    plain,                // H.264 and AAC in MP4, picture and sound 2 s from time 0
    lateTs,               // MPEG-TS whose timestamps start at 1.45 s, 2 s of picture and sound
    lateMkv,              // Matroska with H.264 and AAC: the first picture a few ms in, after the sound's
    lateWebm,             // WebM with VP8 and Opus: the first picture a few ms in
    surround,             // 2 s of picture with 5.1 sound, every channel at -4.7 dBFS and in step
    soundPastPicture,     // MP4: 1 s of picture, 3 s of sound
    soundPastPictureMkv,  // Matroska: 1.5 s of picture, 3 s of sound; its streams state no length of their own
    cutShort,             // an MP4 cut off before its index, which its writer put at the end
    soundOnly,            // an MP4 holding sound alone
};

struct BroughtMovie {
    Brought kind;
    const char* name;           // what the row is, for a test's trace
    const char* file;           // its file name, which says its container
    double pictureSeconds = 0;  // from the first picture to the end of the last (0: none)
    bool sound = false;
    std::optional<double> soundPastPicture;  // how far its sound runs on past the picture
};

// Every kind, with what is known of it.
const std::vector<BroughtMovie>& broughtMovies();
const BroughtMovie& broughtMovie(Brought kind);

// Makes the movie in `folder` under its file name and gives its path; none when ffmpeg failed.
std::optional<std::filesystem::path> makeBroughtMovie(Brought kind, const std::filesystem::path& folder);

// The level of the surround movie's channels: -4.7 dBFS.
double surroundLevel();

}  // namespace lumivid::test
