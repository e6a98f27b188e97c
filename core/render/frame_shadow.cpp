#include "core/render/frame_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <QPainter>

#include "core/render/soft_shape.h"

namespace lumivid {

namespace {

// The blur shrinks its picture by a power of two (at most 32 for any canvas we draw) and works
// in blocks counted from the picture's top-left corner. Keeping the stretched part a multiple
// of this long puts the far edges of the small picture in the same place of their blocks as on
// the canvas, so the pieces come out as the whole blur would have drawn them.
constexpr int kBlockAlign = 64;

// How far from a corner's arc its blur still changes a pixel: the three box passes reach
// under 3σ, the shrunk copy and its way back up a little more.
int arcReach(double sigma) { return static_cast<int>(std::ceil(4 * sigma)) + 2; }

// value × alpha / 255 for the two channels at bits 0 and 16 of `pair`, rounded as QPainter
// rounds its blend, so a shadow laid here darkens each pixel exactly as the whole blur drawn
// through QPainter does.
std::uint32_t scalePair(std::uint32_t pair, std::uint32_t alpha) {
    const std::uint32_t t = pair * alpha;
    return ((t + ((t >> 8) & 0x00FF00FFu) + 0x00800080u) >> 8) & 0x00FF00FFu;
}

// Black at coverage `shadow` laid over `pixel`, premultiplied, as QPainter blends it.
std::uint32_t darken(std::uint32_t pixel, std::uint32_t shadow) {
    const std::uint32_t keep = 255 - shadow;
    return (shadow << 24) + scalePair(pixel & 0x00FF00FFu, keep) + (scalePair((pixel >> 8) & 0x00FF00FFu, keep) << 8);
}

// One axis of the pieces: canvas pixels before `nearEnd` and from `farStart` on are read from
// the small picture one for one; those between, from its one middle line.
struct Axis {
    int start = 0;     // canvas position of the small picture's first pixel
    int end = 0;       // canvas position just past the shadow's last pixel
    int nearEnd = 0;   // canvas
    int farStart = 0;  // canvas
    int middle = 0;    // small picture
    int farSmall = 0;  // small picture position of `farStart`
    int smallLength = 0;

    int small(int c) const { return c < nearEnd ? c - start : (c < farStart ? middle : c - farStart + farSmall); }
};

// The small shape's length along an axis whose frame side is `length`, or 0 when the frame is
// too short for pieces: the corner's reach at both ends, one middle line, and as much more as
// keeps the stretch a multiple of kBlockAlign.
int pieceLength(int length, int reach) {
    const int least = 2 * reach + 1;
    if (length < least) return 0;
    return length - (length - least) / kBlockAlign * kBlockAlign;
}

Axis axis(int frameStart, int frameLength, int pieceLen, int reach, int margin, int extra) {
    Axis a;
    a.start = frameStart - margin;
    a.end = frameStart + frameLength + margin + extra;
    a.nearEnd = frameStart + reach;
    a.farStart = frameStart + frameLength - reach;
    a.middle = margin + reach;
    a.farSmall = margin + pieceLen - reach;
    a.smallLength = pieceLen + 2 * margin + extra;
    return a;
}

// Writes `count` pixels of `from` into `to` darkened by the shadow: by the coverage (alpha) of
// each of `shadow`'s pixels, or by `coverage` for all when `shadow` is null. Four pixels at a
// time in 16-bit lanes where SSE2 is at hand, with the same arithmetic as darken().
void darkenSpan(const QRgb* __restrict from, QRgb* __restrict to, int count, const QRgb* __restrict shadow,
                std::uint32_t coverage) {
    int c = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi32(255);
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i same = _mm_set1_epi32(static_cast<int>(coverage));
    const auto scaled = [&](__m128i channels, __m128i keep) {
        const __m128i t = _mm_mullo_epi16(channels, keep);
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half), 8);
    };
    for (; c + 4 <= count; c += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + c));
        const __m128i a =
            shadow ? _mm_srli_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(shadow + c)), 24) : same;
        const __m128i keep = _mm_sub_epi32(full, a);
        const __m128i keep16 = _mm_or_si128(keep, _mm_slli_epi32(keep, 16));
        const __m128i low = scaled(_mm_unpacklo_epi8(pixels, zero), _mm_unpacklo_epi32(keep16, keep16));
        const __m128i high = scaled(_mm_unpackhi_epi8(pixels, zero), _mm_unpackhi_epi32(keep16, keep16));
        const __m128i out = _mm_add_epi32(_mm_packus_epi16(low, high), _mm_slli_epi32(a, 24));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + c), out);
    }
#endif
    for (; c < count; ++c) to[c] = darken(from[c], shadow ? qAlpha(shadow[c]) : coverage);
}

void darkenRow(const Axis& x, const QRgb* shadow, const QRgb* from, QRgb* to, int begin, int end) {
    const int nearEnd = std::min(x.nearEnd, end);
    if (begin < nearEnd) darkenSpan(from + begin, to + begin, nearEnd - begin, shadow + (begin - x.start), 0);
    // Most of the canvas: one coverage for the whole stretch.
    const int middleBegin = std::max(begin, x.nearEnd);
    const int middleEnd = std::min(end, x.farStart);
    if (middleBegin < middleEnd)
        darkenSpan(from + middleBegin, to + middleBegin, middleEnd - middleBegin, nullptr, qAlpha(shadow[x.middle]));
    const int farBegin = std::max(x.farStart, begin);
    if (farBegin < end)
        darkenSpan(from + farBegin, to + farBegin, end - farBegin, shadow + (farBegin - x.farStart + x.farSmall), 0);
}

void copyRow(const QImage& from, QImage& to, int row, int begin, int end) {
    if (begin >= end) return;
    std::memcpy(reinterpret_cast<QRgb*>(to.scanLine(row)) + begin,
                reinterpret_cast<const QRgb*>(from.constScanLine(row)) + begin,
                static_cast<std::size_t>(end - begin) * sizeof(QRgb));
}

// False when the frame is too small for pieces.
bool drawPieces(const QImage& backdrop, QImage& base, const FrameGeometry& g, PicturePool& pictures) {
    const QRectF shape = QRectF(g.frame).translated(0, g.shadowOffset);
    const QRect outer = shape.toAlignedRect();
    const int margin = blurMargin(g.shadowSigma);
    const int reach = static_cast<int>(std::ceil(std::max(g.cornerRadius, 0.0))) + arcReach(g.shadowSigma);
    const int pieceWidth = pieceLength(g.frame.width(), reach);
    const int pieceHeight = pieceLength(g.frame.height(), reach);
    if (pieceWidth == 0 || pieceHeight == 0) return false;

    // The small shape sits in its picture as the frame's shadow sits on the canvas, down to the
    // fraction of a pixel of its offset, so its edges are drawn alike.
    const int extra = outer.height() - g.frame.height();
    const Axis x = axis(outer.x(), g.frame.width(), pieceWidth, reach, margin, 0);
    const Axis y = axis(outer.y(), g.frame.height(), pieceHeight, reach, margin, extra);
    const QRectF smallShape(margin, margin + (shape.y() - outer.y()), pieceWidth, pieceHeight);
    const QImage small = softShape(QRect(0, 0, x.smallLength, y.smallLength), smallShape, g.cornerRadius,
                                   black(g.shadowAlpha), g.shadowSigma, pictures);

    // The backdrop is copied and darkened in one pass: rows and parts of rows the shadow does not
    // reach are copied as they are.
    const int left = std::clamp(x.start, 0, base.width());
    const int right = std::clamp(x.end, left, base.width());
    const int top = std::clamp(y.start, 0, base.height());
    const int bottom = std::clamp(y.end, top, base.height());
    for (int row = 0; row < base.height(); ++row) {
        if (row < top || row >= bottom) {
            copyRow(backdrop, base, row, 0, base.width());
            continue;
        }
        copyRow(backdrop, base, row, 0, left);
        const auto* shadow = reinterpret_cast<const QRgb*>(small.constScanLine(y.small(row)));
        darkenRow(x, shadow, reinterpret_cast<const QRgb*>(backdrop.constScanLine(row)),
                  reinterpret_cast<QRgb*>(base.scanLine(row)), left, right);
        copyRow(backdrop, base, row, right, base.width());
    }
    return true;
}

void drawWhole(const QImage& backdrop, QImage& base, const FrameGeometry& g, PicturePool& pictures) {
    for (int row = 0; row < base.height(); ++row) copyRow(backdrop, base, row, 0, base.width());
    if (!(g.shadowAlpha > 0) || g.frame.isEmpty()) return;
    const QRect canvas(QPoint(0, 0), g.canvas);
    const QRectF shape = QRectF(g.frame).translated(0, g.shadowOffset);
    const int margin = blurMargin(g.shadowSigma);
    const QRect area = shape.toAlignedRect()
                           .adjusted(-margin, -margin, margin, margin)
                           .intersected(canvas.adjusted(-margin, -margin, margin, margin));
    if (area.isEmpty()) return;
    const QImage shadow = softShape(area, shape, g.cornerRadius, black(g.shadowAlpha), g.shadowSigma, pictures);
    QPainter painter(&base);
    painter.drawImage(area.topLeft(), shadow);
}

}  // namespace

ShadowDrawing drawFrameShadow(const QImage& backdrop, QImage& base, const FrameGeometry& g, PicturePool& pictures,
                              ShadowDrawing drawing) {
    const bool pieces = drawing == ShadowDrawing::ninePiece && g.shadowAlpha > 0 && !g.frame.isEmpty();
    if (pieces && drawPieces(backdrop, base, g, pictures)) return ShadowDrawing::ninePiece;
    drawWhole(backdrop, base, g, pictures);
    return pieces ? ShadowDrawing::wholeBlur : drawing;
}

}  // namespace lumivid
