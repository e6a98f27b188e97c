#pragma once

#include <filesystem>
#include <functional>
#include <vector>

#include <QImage>

namespace lumivid {

// One skimming picture of a reel and the movie time it shows.
struct ScrubFrame {
    QImage image;
    double timeSeconds = 0;
};

// Plain frames of `movie` at `times` (in order), at most `maxSide` pixels a side: for each time
// the last frame that starts no later than `tolerance` after it. The times count from the
// movie's first picture, as a reel's source seconds do, wherever its timeline begins. Frames that cannot be decoded
// are left out; a movie that cannot be opened gives none. `stopped` is asked before each frame
// decoded: once it holds, the frames grabbed so far are all there is.
std::vector<ScrubFrame> grabScrubFrames(const std::filesystem::path& movie, const std::vector<double>& times,
                                        int maxSide, double tolerance, const std::function<bool()>& stopped = {});

}  // namespace lumivid
