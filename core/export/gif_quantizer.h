#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include <QImage>

#include "core/common/error.h"

namespace lumivid {

// A picture of palette indices with its own palette of at most 256 colours.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;                  // width x height indices, row by row
    std::vector<std::array<std::uint8_t, 3>> palette;  // red, green, blue

    bool operator==(const IndexedPicture&) const = default;
};

// Chooses each frame's own palette with libimagequant and maps the frame onto it with
// dithering, which keeps gradients (backdrops, shadows) from breaking into bands. Each call
// is independent, so frames can be quantised on several threads at once.
class GifQuantizer {
public:
    GifQuantizer() = delete;

    // Index 255 never appears in a quantised picture: the writer uses it for the pixels that
    // stay as the frame before showed them.
    static constexpr std::uint8_t kUnchangedIndex = 255;

    // `frame` is an opaque Format_ARGB32_Premultiplied (or RGB32) picture. `into` is reused:
    // its buffers keep their memory from frame to frame.
    static Status quantize(const QImage& frame, IndexedPicture& into);
};

}  // namespace lumivid
