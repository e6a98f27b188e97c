#include "core/render/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/media/yuv_convert.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define LUMIVID_RESAMPLE_AVX2 1
#endif

namespace lumivid {

namespace {

// Filter weights are in 64ths: a weight and its complement must fit a signed byte for the
// vector units' byte-wise multiply-add (a whole 128 would not), and the plain loops take the
// same steps, so every machine draws the same pixels. A 64th of a pixel is finer than the eye
// follows.
constexpr std::uint32_t kWeightOne = 64;
constexpr int kWeightBits = 6;

// a × (64 − w) + b × w per channel, two channels at a time.
inline std::uint32_t interpolate(std::uint32_t a, std::uint32_t b, std::uint32_t w) {
    const std::uint32_t v = kWeightOne - w;
    std::uint32_t low = (a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w;
    low = (low >> kWeightBits) & 0x00FF00FFu;
    std::uint32_t high = ((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w;
    high = (high << (8 - kWeightBits)) & 0xFF00FF00u;
    return high | low;
}

// Every channel of x scaled by a / 255, rounded.
inline std::uint32_t byteMul(std::uint32_t x, std::uint32_t a) {
    std::uint32_t low = (x & 0x00FF00FFu) * a;
    low = ((low + ((low >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
    std::uint32_t high = ((x >> 8) & 0x00FF00FFu) * a;
    high = (high + ((high >> 8) & 0x00FF00FFu) + 0x00800080u) & 0xFF00FF00u;
    return high | low;
}

// Premultiplied source-over.
inline std::uint32_t over(std::uint32_t front, std::uint32_t back) {
    return front + byteMul(back, 255 - (front >> 24));
}

struct Tap {
    int index = 0;             // the left (upper) neighbour; the other is index + 1
    std::uint32_t weight = 0;  // of the other neighbour, in 64ths
};

// The neighbours and weight for canvas pixel i. Beyond the picture the edge pixel repeats:
// the index is held at the edge with weight 0.
inline Tap tapFor(const AxisMap& map, int i, int size) {
    const double s = map.origin + map.step * (i + 0.5) - 0.5;
    double whole = std::floor(s);
    auto weight = static_cast<std::uint32_t>(std::lround((s - whole) * kWeightOne));
    if (weight >= kWeightOne) {
        weight = 0;
        whole += 1;
    }
    // Compared as doubles first: a position far outside must not overflow the integer.
    if (!(whole >= 0)) return {0, 0};
    if (whole >= size - 1) return {size - 1, 0};
    return {static_cast<int>(whole), weight};
}

// --- Row kernels: plain versions, and AVX2 versions picked at run time where the CPU has it.

void blendRowsPlain(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d, std::size_t bytes, std::uint32_t w) {
    const std::uint32_t v = kWeightOne - w;
    for (std::size_t i = 0; i < bytes; ++i) d[i] = static_cast<std::uint8_t>((a[i] * v + b[i] * w) >> kWeightBits);
}

// One output row from a row with a spare pixel after its end. Returns whether every result is
// opaque.
bool interpolateRowPlain(const std::uint32_t* line, const Tap* taps, const int* /*indices*/,
                         const std::uint8_t* /*pairWeights*/, std::uint32_t* to, int n, std::uint32_t forceOpaque) {
    std::uint32_t all = 0xFF000000u;
    for (int i = 0; i < n; ++i) {
        const Tap& t = taps[i];
        const std::uint32_t px = interpolate(line[t.index], line[t.index + 1], t.weight) | forceOpaque;
        all &= px;
        to[i] = px;
    }
    return all >= 0xFF000000u;
}

#if LUMIVID_RESAMPLE_AVX2

__attribute__((target("avx2"))) void blendRowsAvx2(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* d,
                                                   std::size_t bytes, std::uint32_t w) {
    const auto pair = static_cast<std::uint16_t>((w << 8) | (kWeightOne - w));  // bytes (64 − w, w)
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(pair));
    std::size_t i = 0;
    for (; i + 32 <= bytes; i += 32) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
        const __m256i low = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(x, y), weights), kWeightBits);
        const __m256i high = _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(x, y), weights), kWeightBits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(low, high));
    }
    blendRowsPlain(a + i, b + i, d + i, bytes - i, w);
}

__attribute__((target("avx2"))) bool interpolateRowAvx2(const std::uint32_t* line, const Tap* taps, const int* indices,
                                                        const std::uint8_t* pairWeights, std::uint32_t* to, int n,
                                                        std::uint32_t forceOpaque) {
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(forceOpaque));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    __m256i all = alpha;
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i));
        const __m256i a = _mm256_i32gather_epi32(reinterpret_cast<const int*>(line), index, 4);
        const __m256i b = _mm256_i32gather_epi32(reinterpret_cast<const int*>(line + 1), index, 4);
        // Per channel a and b side by side, times the pair (64 − w, w) of that pixel.
        const auto* w = reinterpret_cast<const __m256i*>(pairWeights + static_cast<std::size_t>(i) * 8);
        const __m256i low =
            _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpacklo_epi8(a, b), _mm256_loadu_si256(w)), kWeightBits);
        const __m256i high =
            _mm256_srli_epi16(_mm256_maddubs_epi16(_mm256_unpackhi_epi8(a, b), _mm256_loadu_si256(w + 1)), kWeightBits);
        const __m256i px = _mm256_or_si256(_mm256_packus_epi16(low, high), opaque);
        all = _mm256_and_si256(all, px);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), px);
    }
    const bool opaqueSoFar = _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_and_si256(all, alpha), alpha)) == -1;
    const bool rest = interpolateRowPlain(line, taps + i, nullptr, nullptr, to + i, n - i, forceOpaque);
    return opaqueSoFar && rest;
}

#endif

struct Kernels {
    void (*blendRows)(const std::uint8_t*, const std::uint8_t*, std::uint8_t*, std::size_t, std::uint32_t);
    bool (*interpolateRow)(const std::uint32_t*, const Tap*, const int*, const std::uint8_t*, std::uint32_t*, int,
                           std::uint32_t);
    bool wide;  // wants the per-pixel weight pairs
};

const Kernels& kernelsFor(ResampleKernels wanted) {
    static const Kernels plain{blendRowsPlain, interpolateRowPlain, false};
    if (wanted == ResampleKernels::plain) return plain;
    static const Kernels chosen = [] {
#if LUMIVID_RESAMPLE_AVX2
        if (__builtin_cpu_supports("avx2")) return Kernels{blendRowsAvx2, interpolateRowAvx2, true};
#endif
        return Kernels{blendRowsPlain, interpolateRowPlain, false};
    }();
    return chosen;
}

// The weight pairs for the wide kernel, in the order its byte unpacking produces: per group of
// eight pixels, pixels 0, 1, 4, 5 then 2, 3, 6, 7, each as (64 − w, w) for its four channels.
void pairWeightsFor(const std::vector<Tap>& taps, std::vector<std::uint8_t>& pairs) {
    const std::size_t groups = taps.size() / 8;
    pairs.resize(groups * 64);
    static constexpr int kOrder[8] = {0, 1, 4, 5, 2, 3, 6, 7};
    for (std::size_t g = 0; g < groups; ++g) {
        for (int k = 0; k < 8; ++k) {
            const std::uint32_t w = taps[g * 8 + static_cast<std::size_t>(kOrder[k])].weight;
            std::uint8_t* slot = pairs.data() + g * 64 + static_cast<std::size_t>(k) * 8;
            for (int c = 0; c < 4; ++c) {
                slot[c * 2] = static_cast<std::uint8_t>(kWeightOne - w);
                slot[c * 2 + 1] = static_cast<std::uint8_t>(w);
            }
        }
    }
}

}  // namespace

bool canResample(const QImage& source) {
    return source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied;
}

namespace {

// The source rows as the resampler reads them: row(index, keep) gives the `span` pixels of a
// row from column `first` on; a source that holds only a few rows keeps row `keep` (the other
// one a filter step reads, or the one it will read next) where it is.
struct ImageRows {
    const QImage& image;
    int first = 0;
    const std::uint32_t* row(int index, int /*keep*/) const {
        return reinterpret_cast<const std::uint32_t*>(image.constScanLine(index)) + first;
    }
};

// Rows of 4:2:0 planes converted as they are first read: two converted rows are kept (the pair a
// filter step blends), so the rows of the visible part are each converted once however many
// canvas rows read them, and no other part of the picture is converted at all.
struct YuvRows {
    const YuvPicture& picture;
    int first = 0;
    int span = 0;
    int held[2] = {-1, -1};
    std::vector<std::uint32_t>* rows[2] = {nullptr, nullptr};

    const std::uint32_t* row(int index, int keep) {
        for (int s = 0; s < 2; ++s)
            if (held[s] == index) return rows[s]->data();
        const int s = held[0] == keep ? 1 : 0;
        convertYuv420RowToBgra(picture.planes, index, first, span, rows[s]->data(), picture.colorSpace);
        held[s] = index;
        return rows[s]->data();
    }
};

// Bilinear resampling from `rows` (a source of `sw` × `sh` pixels), the loop behind both
// resampleBilinear() entries. `prepare(first, span)` says which columns every row read spans.
template <typename Rows, typename Prepare>
void resampleRows(Rows& rows, Prepare prepare, int sw, int sh, std::uint32_t forceOpaque, AxisMap x, AxisMap y,
                  const ResampleTarget& target, ResampleKernels kernels) {
    QImage& out = *target.out;
    const QRect area = target.area.intersected(out.rect());
    if (area.isEmpty()) return;
    const Kernels& k = kernelsFor(kernels);

    // Per thread, so concurrent frames never share them and a thread drawing frame after frame
    // allocates them once.
    thread_local std::vector<Tap> columns;
    thread_local std::vector<int> indices;
    thread_local std::vector<std::uint8_t> pairs;
    thread_local std::vector<std::uint32_t> line;
    thread_local std::vector<std::uint32_t> results;

    const int n = area.width();
    columns.resize(static_cast<std::size_t>(n));
    int first = sw - 1;
    int last = 0;
    for (int i = 0; i < n; ++i) {
        columns[static_cast<std::size_t>(i)] = tapFor(x, area.left() + i, sw);
        first = std::min(first, columns[static_cast<std::size_t>(i)].index);
        last = std::max(last, columns[static_cast<std::size_t>(i)].index + 1);
    }
    last = std::min(last, sw - 1);
    // Columns relative to the first one used, so a row covers only what is read.
    indices.resize(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        columns[i].index -= first;
        indices[i] = columns[i].index;
    }
    if (k.wide) pairWeightsFor(columns, pairs);
    const int span = last - first + 1;
    prepare(first, span);
    // One spare pixel: the right neighbour of the last column is read even at weight 0.
    line.assign(static_cast<std::size_t>(span) + 1, 0);
    if (target.blend == ResampleBlend::over) results.resize(static_cast<std::size_t>(n));

    for (int yy = area.top(); yy <= area.bottom(); ++yy) {
        const Tap row = tapFor(y, yy, sh);
        const std::uint32_t* r0 = rows.row(row.index, row.index + 1);
        if (row.weight == 0) {
            std::memcpy(line.data(), r0, static_cast<std::size_t>(span) * 4);
        } else {
            const std::uint32_t* r1 = rows.row(row.index + 1, row.index);
            k.blendRows(reinterpret_cast<const std::uint8_t*>(r0), reinterpret_cast<const std::uint8_t*>(r1),
                        reinterpret_cast<std::uint8_t*>(line.data()), static_cast<std::size_t>(span) * 4, row.weight);
        }
        line[static_cast<std::size_t>(span)] = line[static_cast<std::size_t>(span) - 1];

        auto* to = reinterpret_cast<std::uint32_t*>(out.scanLine(yy)) + area.left();
        if (target.blend == ResampleBlend::replaceOverUnder) {
            const bool opaque =
                k.interpolateRow(line.data(), columns.data(), indices.data(), pairs.data(), to, n, forceOpaque);
            if (!opaque && target.under) {
                const auto* under =
                    reinterpret_cast<const std::uint32_t*>(target.under->constScanLine(yy)) + area.left();
                for (int i = 0; i < n; ++i)
                    if (to[i] < 0xFF000000u) to[i] = over(to[i], under[i]);
            }
            continue;
        }

        const std::uint32_t* mask = nullptr;
        const int maskWidth = target.mask ? target.mask->width() : 0;
        if (target.mask) {
            const int my = yy - target.maskAt.y();
            if (my < 0 || my >= target.mask->height()) continue;
            mask = reinterpret_cast<const std::uint32_t*>(target.mask->constScanLine(my));
        }
        k.interpolateRow(line.data(), columns.data(), indices.data(), pairs.data(), results.data(), n, forceOpaque);
        for (int i = 0; i < n; ++i) {
            std::uint32_t coverage = target.opacity;
            if (mask) {
                const int mx = area.left() + i - target.maskAt.x();
                if (mx < 0 || mx >= maskWidth) continue;
                coverage = (coverage * (mask[mx] >> 24) + 127) / 255;
            }
            std::uint32_t px = results[static_cast<std::size_t>(i)];
            if (coverage == 0 || px == 0) continue;
            if (coverage != 255) px = byteMul(px, coverage);
            to[i] = px >= 0xFF000000u ? px : over(px, to[i]);
        }
    }
}

}  // namespace

void resampleBilinear(const QImage& source, AxisMap x, AxisMap y, const ResampleTarget& target,
                      ResampleKernels kernels) {
    if (!target.out || source.isNull() || !canResample(source)) return;
    ImageRows rows{source};
    // Format_RGB32 promises an opaque picture but not what its unused byte holds.
    const std::uint32_t forceOpaque = source.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    resampleRows(
        rows, [&](int first, int) { rows.first = first; }, source.width(), source.height(), forceOpaque, x, y, target,
        kernels);
}

void resampleBilinear(const YuvPicture& source, AxisMap x, AxisMap y, const ResampleTarget& target,
                      ResampleKernels kernels) {
    if (!target.out || source.isNull()) return;
    thread_local std::vector<std::uint32_t> converted[2];
    YuvRows rows{source};
    rows.rows[0] = &converted[0];
    rows.rows[1] = &converted[1];
    const auto prepare = [&](int first, int span) {
        rows.first = first;
        rows.span = span;
        converted[0].resize(static_cast<std::size_t>(span));
        converted[1].resize(static_cast<std::size_t>(span));
    };
    // Converted pixels are opaque.
    resampleRows(rows, prepare, source.size.width(), source.size.height(), 0xFF000000u, x, y, target, kernels);
}

void blendOver(const QImage& picture, QPoint at, QImage& out) {
    if (picture.isNull() || picture.format() != QImage::Format_ARGB32_Premultiplied) return;
    const QRect area = QRect(at, picture.size()).intersected(out.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* from = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(y - at.y()));
        auto* to = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const std::uint32_t px = from[x - at.x()];
            if (px == 0) continue;
            to[x] = px >= 0xFF000000u ? px : over(px, to[x]);
        }
    }
}

}  // namespace lumivid
