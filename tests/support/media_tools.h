#pragma once

#include <filesystem>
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
bool makeTestMovie(const std::filesystem::path& path, double seconds, int width = 320,
                   int height = 180, int fps = 30, bool withAudio = false);

}  // namespace lumivid::test
