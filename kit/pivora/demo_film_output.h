#pragma once

#include <QImage>
#include <QSize>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pivora/kit_result.h"

namespace pivora {

// Where the demo recorder's film goes. The recorder draws the frames and keeps the script's
// log; the application that uses it codes the movie and writes the reel's files in its own
// formats, so the kit needs no engine of its own.

// Takes the film's frames, in order, and codes them into a movie.
class DemoFrameSink {
public:
    virtual ~DemoFrameSink() = default;
    // One frame, at `seconds` since the film began. Called on the recorder's coding thread, one
    // call at a time; the frame is not touched after the call returns.
    virtual Status write(const QImage& frame, double seconds) = 0;
    // Completes the movie: the frames written so far make the whole of it.
    virtual Status finish() = 0;
    // Drops the movie: nothing of it is kept.
    virtual void cancel() = 0;
};

// Writes the reel's files beside the movie.
class DemoReelWriter {
public:
    // [seconds, x, y], x and y as fractions of the filmed region from its top-left corner.
    using Row = std::array<double, 3>;

    virtual ~DemoReelWriter() = default;
    // The pointer's log of the film: where it stood over time, and where it clicked.
    virtual Status writeEvents(const std::filesystem::path& file, double durationSeconds,
                               const std::vector<Row>& cursor, const std::vector<Row>& clicks) = 0;
    // `bytes` as `file`, replacing an older one whole or not at all.
    virtual Status writeFile(const std::filesystem::path& file, const std::string& bytes) = 0;
};

struct DemoFilmOutput {
    // Opens a movie at `file`, `pixels` large at `fps` frames a second, replacing an older one.
    std::function<Result<std::unique_ptr<DemoFrameSink>>(const std::filesystem::path& file, QSize pixels, int fps)>
        openMovie;
    std::shared_ptr<DemoReelWriter> files;
};

}  // namespace pivora
