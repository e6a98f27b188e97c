#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QRect>
#include <QSize>

#include "core/common/error.h"
#include "core/export/gif_quantizer.h"

struct GifFileType;

namespace lumivid {

// An animated GIF written frame by frame with giflib: GIF89a, a loop extension that repeats
// forever, and each frame with its own palette and delay, drawn over the frames before it.
// Nothing but the open file is held, so memory does not grow with the number of frames.
class GifFile {
public:
    // Fails with "Couldn’t create the GIF file." when the file cannot be made.
    static Result<GifFile> create(const std::filesystem::path& path, QSize canvas);

    GifFile(GifFile&&) noexcept;
    GifFile& operator=(GifFile&&) noexcept;
    ~GifFile();

    // The part `area` of a picture of the canvas's size, drawn over what the frames before
    // left on screen, shown for `delayCentiseconds`. Pixels of `keepIndex`, when given, are
    // see-through: the earlier frames show there.
    Status addFrame(const IndexedPicture& picture, QRect area, std::optional<int> keepIndex, int delayCentiseconds);
    // Writes the trailer and closes the file; fails with "Couldn’t finish the GIF.".
    Status finish();

    int framesWritten() const { return frames_; }

private:
    struct Closer {
        void operator()(GifFileType* file) const noexcept;
    };
    GifFile(std::unique_ptr<GifFileType, Closer> file, QSize canvas);

    std::unique_ptr<GifFileType, Closer> file_;
    QSize canvas_;
    int frames_ = 0;
};

}  // namespace lumivid
