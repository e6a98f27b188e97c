#include "core/media/yuv_convert.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivid {

namespace {

constexpr int kShift = 16;  // fixed point: 16 fraction bits keep every sum inside 32 bits
constexpr int kOne = 1 << kShift;
constexpr int kHalf = 1 << (kShift - 1);

int fixed(double value) { return static_cast<int>(std::lround(value * kOne)); }

struct Weights {
    double kr = 0;
    double kb = 0;
    double kg() const { return 1.0 - kr - kb; }
};

Weights weightsOf(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::bt601: return {0.299, 0.114};
        case YuvMatrix::bt709: break;
    }
    return {0.2126, 0.0722};
}

struct RangeScale {
    int yOffset = 0;
    double yScale = 1;  // of 255
    double cScale = 1;
};

RangeScale scaleOf(YuvRange range) {
    if (range == YuvRange::full) return {0, 1.0, 1.0};
    return {16, 219.0 / 255.0, 224.0 / 255.0};
}

// RGB -> YCbCr. Each row of coefficients sums exactly to its scale (Y) or to zero (Cb, Cr),
// so white and black land exactly on 235/16 and greys on a chroma of exactly 128.
struct Forward {
    int yr, yg, yb, yOffset;
    int ur, ug, ub;
    int vr, vg, vb;
};

Forward forwardOf(YuvColorSpace colorSpace) {
    const Weights w = weightsOf(colorSpace.matrix);
    const RangeScale s = scaleOf(colorSpace.range);
    Forward f{};
    f.yr = fixed(s.yScale * w.kr);
    f.yb = fixed(s.yScale * w.kb);
    f.yg = fixed(s.yScale) - f.yr - f.yb;
    f.yOffset = s.yOffset;
    f.ub = fixed(s.cScale * 0.5);
    f.ur = fixed(-s.cScale * w.kr / (2 * (1 - w.kb)));
    f.ug = -f.ub - f.ur;
    f.vr = fixed(s.cScale * 0.5);
    f.vb = fixed(-s.cScale * w.kb / (2 * (1 - w.kr)));
    f.vg = -f.vr - f.vb;
    return f;
}

// YCbCr -> RGB.
struct Inverse {
    int y, yOffset;
    int rv, gu, gv, bu;
};

Inverse inverseOf(YuvColorSpace colorSpace) {
    const Weights w = weightsOf(colorSpace.matrix);
    const RangeScale s = scaleOf(colorSpace.range);
    Inverse i{};
    i.y = fixed(1.0 / s.yScale);
    i.yOffset = s.yOffset;
    i.rv = fixed(2 * (1 - w.kr) / s.cScale);
    i.gu = fixed(2 * w.kb * (1 - w.kb) / w.kg() / s.cScale);
    i.gv = fixed(2 * w.kr * (1 - w.kr) / w.kg() / s.cScale);
    i.bu = fixed(2 * (1 - w.kb) / s.cScale);
    return i;
}

inline std::uint32_t clampByte(int value) { return static_cast<std::uint32_t>(std::clamp(value, 0, 255)); }

inline std::uint32_t packPixel(int luma, int redTerm, int greenTerm, int blueTerm) {
    return 0xFF000000u | clampByte((luma + redTerm) >> kShift) << 16 | clampByte((luma + greenTerm) >> kShift) << 8 |
           clampByte((luma + blueTerm) >> kShift);
}

// The row loops are inlined into the public functions, which are compiled three times: for
// plain x86-64 (SSE2), AVX2 and AVX-512 (x86-64-v4), picked at load time. Each step doubles
// the lanes; on a 1080p frame SSE2 takes about 4 ms, AVX2 about 2 and AVX-512 about 1.2.
#define LUMIVID_INLINE inline __attribute__((always_inline))
// The thread sanitizer instruments the load-time picker too, which then runs before the
// sanitizer's runtime is up and crashes the program: that build takes the plain version.
#if defined(__x86_64__) && defined(__linux__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LUMIVID_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define LUMIVID_VECTOR_CLONES
#endif

LUMIVID_INLINE void yuvRowToBgra(const std::uint8_t* __restrict yRow, const std::uint8_t* __restrict uRow,
                                 const std::uint8_t* __restrict vRow, std::uint32_t* __restrict out, int width,
                                 const Inverse c) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const int u = uRow[i] - 128;
        const int v = vRow[i] - 128;
        // The rounding half is folded into the chroma terms, shared by both pixels.
        const int redTerm = c.rv * v + kHalf;
        const int greenTerm = kHalf - c.gu * u - c.gv * v;
        const int blueTerm = c.bu * u + kHalf;
        const int luma0 = (yRow[2 * i] - c.yOffset) * c.y;
        const int luma1 = (yRow[2 * i + 1] - c.yOffset) * c.y;
        out[2 * i] = packPixel(luma0, redTerm, greenTerm, blueTerm);
        out[2 * i + 1] = packPixel(luma1, redTerm, greenTerm, blueTerm);
    }
    if (width % 2 != 0) {
        const int u = uRow[pairs] - 128;
        const int v = vRow[pairs] - 128;
        const int luma = (yRow[width - 1] - c.yOffset) * c.y;
        out[width - 1] = packPixel(luma, c.rv * v + kHalf, kHalf - c.gu * u - c.gv * v, c.bu * u + kHalf);
    }
}

inline int red(std::uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
inline int green(std::uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
inline int blue(std::uint32_t p) { return static_cast<int>(p & 0xFF); }

inline std::uint8_t lumaOf(std::uint32_t p, const Forward& c) {
    // The weights sum to the range's scale, so the result never passes 235 (255 at full range).
    const int y = (c.yr * red(p) + c.yg * green(p) + c.yb * blue(p) + kHalf) >> kShift;
    return static_cast<std::uint8_t>(y + c.yOffset);
}

// Chroma from the sums of four pixels: two more fraction bits divide by four.
inline std::uint8_t chromaOf(int r4, int g4, int b4, int cr, int cg, int cb) {
    constexpr int shift = kShift + 2;
    const int value = (cr * r4 + cg * g4 + cb * b4 + (128 << shift) + (1 << (shift - 1))) >> shift;
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

LUMIVID_INLINE void bgraRowPairToYuv(const std::uint32_t* __restrict top, const std::uint32_t* __restrict bottom,
                                     std::uint8_t* __restrict yTop, std::uint8_t* __restrict yBottom,
                                     std::uint8_t* __restrict uRow, std::uint8_t* __restrict vRow, int width,
                                     const Forward c) {
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const std::uint32_t p00 = top[2 * i];
        const std::uint32_t p01 = top[2 * i + 1];
        const std::uint32_t p10 = bottom[2 * i];
        const std::uint32_t p11 = bottom[2 * i + 1];
        yTop[2 * i] = lumaOf(p00, c);
        yTop[2 * i + 1] = lumaOf(p01, c);
        yBottom[2 * i] = lumaOf(p10, c);
        yBottom[2 * i + 1] = lumaOf(p11, c);
        const int r4 = red(p00) + red(p01) + red(p10) + red(p11);
        const int g4 = green(p00) + green(p01) + green(p10) + green(p11);
        const int b4 = blue(p00) + blue(p01) + blue(p10) + blue(p11);
        uRow[i] = chromaOf(r4, g4, b4, c.ur, c.ug, c.ub);
        vRow[i] = chromaOf(r4, g4, b4, c.vr, c.vg, c.vb);
    }
    if (width % 2 != 0) {
        const std::uint32_t p0 = top[width - 1];
        const std::uint32_t p1 = bottom[width - 1];
        yTop[width - 1] = lumaOf(p0, c);
        yBottom[width - 1] = lumaOf(p1, c);
        const int r4 = 2 * (red(p0) + red(p1));
        const int g4 = 2 * (green(p0) + green(p1));
        const int b4 = 2 * (blue(p0) + blue(p1));
        uRow[pairs] = chromaOf(r4, g4, b4, c.ur, c.ug, c.ub);
        vRow[pairs] = chromaOf(r4, g4, b4, c.vr, c.vg, c.vb);
    }
}

}  // namespace

LUMIVID_VECTOR_CLONES
void convertYuv420ToBgra(const Yuv420Planes<const std::uint8_t>& source, int width, int height, std::uint8_t* bgra,
                         std::ptrdiff_t bgraStride, YuvColorSpace colorSpace) {
    if (width <= 0 || height <= 0) return;
    const Inverse c = inverseOf(colorSpace);
    for (int row = 0; row < height; ++row) {
        const int chromaRow = row / 2;
        yuvRowToBgra(source.y + row * source.yStride, source.u + chromaRow * source.uStride,
                     source.v + chromaRow * source.vStride, reinterpret_cast<std::uint32_t*>(bgra + row * bgraStride),
                     width, c);
    }
}

LUMIVID_VECTOR_CLONES
void convertYuv420RowToBgra(const Yuv420Planes<const std::uint8_t>& source, int row, int x0, int count,
                            std::uint32_t* bgra, YuvColorSpace colorSpace) {
    if (count <= 0) return;
    const Inverse c = inverseOf(colorSpace);
    const std::uint8_t* yRow = source.y + row * source.yStride;
    const std::uint8_t* uRow = source.u + (row / 2) * source.uStride;
    const std::uint8_t* vRow = source.v + (row / 2) * source.vStride;
    // A start at an odd column shares its chroma with the pixel before it, which is not drawn:
    // that one pixel goes alone, the rest in pairs.
    if (x0 % 2 != 0) {
        const int u = uRow[x0 / 2] - 128;
        const int v = vRow[x0 / 2] - 128;
        const int luma = (yRow[x0] - c.yOffset) * c.y;
        *bgra++ = packPixel(luma, c.rv * v + kHalf, kHalf - c.gu * u - c.gv * v, c.bu * u + kHalf);
        ++x0;
        --count;
    }
    yuvRowToBgra(yRow + x0, uRow + x0 / 2, vRow + x0 / 2, bgra, count, c);
}

LUMIVID_VECTOR_CLONES
void convertBgraToYuv420(const std::uint8_t* bgra, std::ptrdiff_t bgraStride, int width, int height,
                         const Yuv420Planes<std::uint8_t>& target, YuvColorSpace colorSpace) {
    if (width <= 0 || height <= 0) return;
    const Forward c = forwardOf(colorSpace);
    // An odd last row pairs with itself for chroma; its second luma row goes to scratch so the
    // two luma outputs never alias.
    std::vector<std::uint8_t> spareLuma(height % 2 != 0 ? static_cast<std::size_t>(width) : 0);
    for (int row = 0; row < height; row += 2) {
        const bool paired = row + 1 < height;
        const int next = paired ? row + 1 : row;
        bgraRowPairToYuv(reinterpret_cast<const std::uint32_t*>(bgra + row * bgraStride),
                         reinterpret_cast<const std::uint32_t*>(bgra + next * bgraStride),
                         target.y + row * target.yStride, paired ? target.y + next * target.yStride : spareLuma.data(),
                         target.u + (row / 2) * target.uStride, target.v + (row / 2) * target.vStride, width, c);
    }
}

}  // namespace lumivid
