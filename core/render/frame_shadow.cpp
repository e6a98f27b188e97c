#include "core/render/frame_shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

void darkenRow(const Axis& x, const QRgb* shadow, QRgb* to, int from, int end) {
    for (int c = from; c < std::min(x.nearEnd, end); ++c) to[c] = darken(to[c], qAlpha(shadow[c - x.start]));
    // Most of the canvas: one coverage for the whole stretch.
    if (const std::uint32_t middle = qAlpha(shadow[x.middle])) {
        for (int c = std::max(from, x.nearEnd); c < std::min(end, x.farStart); ++c) to[c] = darken(to[c], middle);
    }
    for (int c = std::max(x.farStart, from); c < end; ++c)
        to[c] = darken(to[c], qAlpha(shadow[c - x.farStart + x.farSmall]));
}

// False when the frame is too small for pieces.
bool drawPieces(QImage& base, const FrameGeometry& g, PicturePool& pictures) {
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

    const int left = std::max(x.start, 0);
    const int right = std::min(x.end, base.width());
    const int top = std::max(y.start, 0);
    const int bottom = std::min(y.end, base.height());
    for (int row = top; row < bottom; ++row) {
        const auto* shadow = reinterpret_cast<const QRgb*>(small.constScanLine(y.small(row)));
        darkenRow(x, shadow, reinterpret_cast<QRgb*>(base.scanLine(row)), left, right);
    }
    return true;
}

void drawWhole(QImage& base, const FrameGeometry& g, PicturePool& pictures) {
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

ShadowDrawing drawFrameShadow(QImage& base, const FrameGeometry& g, PicturePool& pictures, ShadowDrawing drawing) {
    if (!(g.shadowAlpha > 0) || g.frame.isEmpty()) return drawing;
    if (drawing == ShadowDrawing::ninePiece && drawPieces(base, g, pictures)) return ShadowDrawing::ninePiece;
    drawWhole(base, g, pictures);
    return ShadowDrawing::wholeBlur;
}

}  // namespace lumivid
