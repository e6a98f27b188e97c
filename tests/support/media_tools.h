#pragma once

#include <filesystem>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumivid::test {

// Runs the ffmpeg tool with the given arguments (no shell involved); true when it exits 0.
// Media fixtures are made with it at test time, never committed.
bool runFfmpeg(const std::vector<std::string>& args);

// Runs ffprobe with the given arguments and returns what it printed on standard output.
std::string runFfprobe(const std::vector<std::string>& args);

// A small test movie from lavfi sources: `seconds` long, `width`×`height` at `fps`, with a
// 440 Hz tone when `withAudio`. H.264 in a QuickTime container, like a recording.
bool makeTestMovie(const std::filesystem::path& path, double seconds, int width = 320, int height = 180, int fps = 30,
                   bool withAudio = false);

using ProbeFields = std::map<std::string, std::string>;

// ffprobe's key=value stream fields (codec, size, rates, counted frames, colour tags, sound
// layout, duration) of one stream ("v:0", "a:0"); empty when there is none.
ProbeFields probeStream(const std::filesystem::path& path, const std::string& stream);

// The most packets between two key frames of the first video stream, counting the key frame.
int longestKeyFrameGap(const std::filesystem::path& path);

// Where writeGarbage wrote: the bytes, and the presentation times of the pictures whose packets
// they cover (`toSeconds` is the end of the last one).
struct GarbageStretch {
    std::uintmax_t firstByte = 0;
    std::uintmax_t endByte = 0;
    double fromSeconds = 0;
    double toSeconds = 0;
};

// Overwrites, inside the movie's data, the packets of the first video stream that start from
// `fromSeconds` up to `toSeconds` with random bytes (the same for the same arguments), as a
// failing disk or a broken copy would. None when no packet starts there.
std::optional<GarbageStretch> writeGarbage(const std::filesystem::path& path, double fromSeconds,
                                           double toSeconds);

}  // namespace lumivid::test
