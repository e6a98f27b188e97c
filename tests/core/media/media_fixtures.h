#pragma once

// Movies whose every frame says which frame it is, for the reader and writer tests.

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

namespace lumivid::test {

// Frame n is a flat grey of luma 16 + kCountingStep x n (limited range), so a decoded
// picture tells its own index. kCountingCycle levels fit below white; longer movies repeat.
constexpr int kCountingStep = 6;
constexpr int kCountingCycle = 36;

// A counting movie from ffmpeg's lavfi: `frames` frames at `fps`, a key frame every `gop`
// frames and B-frames, so decode order differs from display order and seeks matter.
bool makeCountingMovie(const std::filesystem::path& path, int frames, int fps, int gop,
                       const std::vector<std::string>& extraArgs = {});

// The frame index shown by a picture of a counting movie, read from its centre.
int countingIndexOf(const QImage& image);

// The grey our own writer paints for frame n: the same levels as the lavfi movie, in RGB,
// starting again after kCountingCycle frames.
QRgb countingGrey(int n);

}  // namespace lumivid::test
