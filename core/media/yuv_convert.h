#pragma once

// Our own YUV 4:2:0 <-> BGRA conversion. swscale's BGRA -> YUV costs about 8 ms for a 1080p
// frame where these plain integer loops take about 2, and every exported frame goes through
// it; the loops are written so the compiler vectorises them (row pointers, no branches in the
// inner loop, 32-bit integer arithmetic).

#include <cstddef>
#include <cstdint>

namespace lumivid {

enum class YuvMatrix { bt709, bt601 };
enum class YuvRange { limited, full };  // limited: Y 16-235, Cb/Cr 16-240 ("video" range)

struct YuvColorSpace {
    YuvMatrix matrix = YuvMatrix::bt709;
    YuvRange range = YuvRange::limited;

    bool operator==(const YuvColorSpace&) const = default;
};

// Three 8-bit planes of a 4:2:0 picture: chroma planes hold (width + 1) / 2 by
// (height + 1) / 2 samples. Strides are in bytes and may be larger than the row.
template <typename Byte>
struct Yuv420Planes {
    Byte* y = nullptr;
    Byte* u = nullptr;  // Cb
    Byte* v = nullptr;  // Cr
    std::ptrdiff_t yStride = 0;
    std::ptrdiff_t uStride = 0;
    std::ptrdiff_t vStride = 0;
};

// `bgra` is a QImage::Format_ARGB32(_Premultiplied) picture: one native-endian 0xAARRGGBB
// word per pixel, BGRA in memory on little-endian machines. Output pixels are opaque.
void convertYuv420ToBgra(const Yuv420Planes<const std::uint8_t>& source, int width, int height, std::uint8_t* bgra,
                         std::ptrdiff_t bgraStride, YuvColorSpace colorSpace = {});

// Part of one row: pixels x0 .. x0 + count - 1 of row `row`, into `bgra` (count words). Each
// pixel comes out exactly as convertYuv420ToBgra() makes it, so drawing from rows converted as
// they are needed shows the same pixels as converting the whole picture first.
void convertYuv420RowToBgra(const Yuv420Planes<const std::uint8_t>& source, int row, int x0, int count,
                            std::uint32_t* bgra, YuvColorSpace colorSpace = {});

// Alpha is ignored: frames are opaque, and a premultiplied pixel that is not reads as if
// drawn on black. Each chroma sample is the average of its 2x2 block (the edge pixel repeats
// when a side is odd).
void convertBgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t bgraStride, int width, int height,
                         const Yuv420Planes<std::uint8_t>& target, YuvColorSpace colorSpace = {});

}  // namespace lumivid
