#include "core/render/source_shrink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumivid {

namespace {

constexpr double kMinBilinearScale = 0.5;

// Memory of the calling thread that a picture of any size up to the largest asked for so far is
// drawn into: as a zoom moves, the part to shrink changes size every frame, and a new picture
// for each would be fresh pages from the kernel every frame.
struct Scratch {
    std::vector<std::uint32_t> pixels;
    QImage view;

    QImage& picture(QSize size, QImage::Format format) {
        const auto count = static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height());
        if (pixels.size() < count) pixels.resize(count);
        if (view.size() != size || view.format() != format ||
            view.constBits() != static_cast<const void*>(pixels.data()))
            view =
                QImage(reinterpret_cast<uchar*>(pixels.data()), size.width(), size.height(), size.width() * 4, format);
        return view;
    }
};

// Halves two rows of `width` pixels into one: each pixel the rounded mean of a 2 × 2 block, the
// last column pairing with itself when the width is odd. `opaque` is ORed into every pixel read.
void halveRows(const std::uint32_t* r0, const std::uint32_t* r1, int width, std::uint32_t* to, std::uint32_t opaque) {
    const int results = (width + 1) / 2;
    int i = 0;
#if defined(__SSE2__)
    // Four results at a time from eight pixels of each row, summed in 16-bit lanes; the same
    // arithmetic as the plain loop below.
    const __m128i zero = _mm_setzero_si128();
    const __m128i two = _mm_set1_epi16(2);
    const __m128i forceOpaque = _mm_set1_epi32(static_cast<int>(opaque));
    const int paired = (width / 2) & ~3;  // results whose four pixels all exist
    const auto pairSums = [&](__m128i top, __m128i bottom) {
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
        return _mm_unpacklo_epi64(_mm_add_epi16(low, _mm_srli_si128(low, 8)),
                                  _mm_add_epi16(high, _mm_srli_si128(high, 8)));
    };
    for (; i < paired; i += 4) {
        const int x = 2 * i;
        const __m128i a0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x)), forceOpaque);
        const __m128i a1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x + 4)), forceOpaque);
        const __m128i b0 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x)), forceOpaque);
        const __m128i b1 = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x + 4)), forceOpaque);
        const __m128i first = _mm_srli_epi16(_mm_add_epi16(pairSums(a0, b0), two), 2);
        const __m128i second = _mm_srli_epi16(_mm_add_epi16(pairSums(a1, b1), two), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(first, second));
    }
#endif
    for (; i < results; ++i) {
        const int x0 = 2 * i;
        const int x1 = std::min(x0 + 1, width - 1);
        const std::uint32_t a = r0[x0] | opaque;
        const std::uint32_t b = r0[x1] | opaque;
        const std::uint32_t c = r1[x0] | opaque;
        const std::uint32_t d = r1[x1] | opaque;
        // Two channels at a time: four sums of at most 1020 fit their 16-bit lanes.
        std::uint32_t low = (a & 0x00FF00FFu) + (b & 0x00FF00FFu) + (c & 0x00FF00FFu) + (d & 0x00FF00FFu);
        std::uint32_t high = ((a >> 8) & 0x00FF00FFu) + ((b >> 8) & 0x00FF00FFu) + ((c >> 8) & 0x00FF00FFu) +
                             ((d >> 8) & 0x00FF00FFu);
        low = ((low + 0x00020002u) >> 2) & 0x00FF00FFu;
        high = (((high + 0x00020002u) >> 2) & 0x00FF00FFu) << 8;
        to[i] = high | low;
    }
}

// The size `region` halves to.
QSize halvedSize(const QRect& region) { return {(region.width() + 1) / 2, (region.height() + 1) / 2}; }

// Halves `region` of `source` into `scratch`, the last row or column pairing with itself when
// the side is odd.
void halve(const QImage& source, const QRect& region, Scratch& scratch) {
    const QSize size = halvedSize(region);
    QImage& into = scratch.picture(size, QImage::Format_ARGB32_Premultiplied);
    // Format_RGB32 promises an opaque picture but not what its unused byte holds.
    const std::uint32_t opaque = source.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    for (int j = 0; j < size.height(); ++j) {
        const int y0 = region.top() + 2 * j;
        const int y1 = std::min(y0 + 1, region.bottom());
        halveRows(reinterpret_cast<const std::uint32_t*>(source.constScanLine(y0)) + region.left(),
                  reinterpret_cast<const std::uint32_t*>(source.constScanLine(y1)) + region.left(), region.width(),
                  reinterpret_cast<std::uint32_t*>(into.scanLine(j)), opaque);
    }
}

// The halved copies of the calling thread, one a level. Twelve halvings take any picture QImage
// can hold below a pixel.
std::array<Scratch, 12>& halvingLevels() {
    thread_local std::array<Scratch, 12> levels;
    return levels;
}

// Halves on from `current` (whose `region` holds the part) until the scale left is 0.5 or more;
// `level` halvings were made already.
DrawSource halveUntilNear(const QImage* current, QRect region, QRectF mapped, double scale, std::size_t level) {
    auto& levels = halvingLevels();
    while (scale < kMinBilinearScale && region.width() >= 2 && region.height() >= 2 && level < levels.size()) {
        halve(*current, region, levels[level]);
        mapped = QRectF((mapped.x() - region.x()) / 2, (mapped.y() - region.y()) / 2, mapped.width() / 2,
                        mapped.height() / 2);
        current = &levels[level].view;
        region = current->rect();
        scale *= 2;
        ++level;
    }
    return {*current, mapped};
}

}  // namespace

DrawSource shrinkForScale(const QImage& source, const QRectF& rect, double scaleX, double scaleY) {
    if (source.isNull() || rect.isEmpty() || !(std::min(scaleX, scaleY) < kMinBilinearScale)) return {source, rect};
    const bool direct =
        source.format() == QImage::Format_RGB32 || source.format() == QImage::Format_ARGB32_Premultiplied;
    const QImage picture = direct ? source : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    const QRect region = rect.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(picture.rect());
    if (region.isEmpty()) return {source, rect};
    return halveUntilNear(&picture, region, rect, std::min(scaleX, scaleY), 0);
}

std::optional<DrawSource> shrinkForScale(const YuvPicture& source, const QRectF& rect, double scaleX, double scaleY) {
    if (source.isNull() || rect.isEmpty() || !(std::min(scaleX, scaleY) < kMinBilinearScale)) return std::nullopt;
    const QRect whole(QPoint(0, 0), source.size);
    // The region the BGRA path halves, so the halved pixels are the same.
    const QRect region = rect.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(whole);
    if (region.isEmpty()) return std::nullopt;
    const double scale = std::min(scaleX, scaleY);
    if (region.width() < 2 || region.height() < 2) {
        // Nothing to halve: the part converted is what is drawn.
        thread_local Scratch sliver;
        QImage& part = sliver.picture(region.size(), QImage::Format_RGB32);
        for (int y = 0; y < region.height(); ++y) {
            convertYuv420RowToBgra(source.planes, region.top() + y, region.left(), region.width(),
                                   reinterpret_cast<std::uint32_t*>(part.scanLine(y)), source.colorSpace);
        }
        return DrawSource{part, rect.translated(-region.topLeft())};
    }
    // The first halving reads the planes two rows at a time, converted into a pair of rows: a
    // converted copy of the whole part would be the largest buffer of all (59 MB for a part of
    // 3840 x 3840), kept by the drawing thread for good. The pixels are those of halving that
    // copy, as an opaque picture.
    thread_local std::vector<std::uint32_t> rows;
    const auto width = static_cast<std::size_t>(region.width());
    rows.resize(2 * width);
    const QSize size = halvedSize(region);
    QImage& first = halvingLevels()[0].picture(size, QImage::Format_ARGB32_Premultiplied);
    for (int j = 0; j < size.height(); ++j) {
        const int y0 = region.top() + 2 * j;
        const int y1 = std::min(y0 + 1, region.bottom());
        convertYuv420RowToBgra(source.planes, y0, region.left(), region.width(), rows.data(), source.colorSpace);
        if (y1 != y0) {
            convertYuv420RowToBgra(source.planes, y1, region.left(), region.width(), rows.data() + width,
                                   source.colorSpace);
        }
        halveRows(rows.data(), y1 != y0 ? rows.data() + width : rows.data(), region.width(),
                  reinterpret_cast<std::uint32_t*>(first.scanLine(j)), 0xFF000000u);
    }
    const QRectF part = rect.translated(-region.topLeft());
    const QRectF mapped(part.x() / 2, part.y() / 2, part.width() / 2, part.height() / 2);
    return halveUntilNear(&first, first.rect(), mapped, scale * 2, 1);
}

void drawScaled(QPainter& painter, const QRectF& target, const QImage& source, const QRectF& sourceRect) {
    if (source.isNull() || sourceRect.isEmpty() || target.isEmpty()) return;
    const QTransform& transform = painter.worldTransform();
    const double sx = target.width() / sourceRect.width() * std::hypot(transform.m11(), transform.m12());
    const double sy = target.height() / sourceRect.height() * std::hypot(transform.m21(), transform.m22());
    const DrawSource drawn = shrinkForScale(source, sourceRect, sx, sy);
    painter.drawImage(target, drawn.image, drawn.rect);
}

}  // namespace lumivid
