/*
 * Builds the unmoving layers of a frame: the backdrop with the frame's shadow, byte coverage masks
 * for the frame's rounded corners, and the camera bubble's underlay and outline mask. Each part is
 * drawn by its own static function, so callers can draw, keep and reuse the parts separately. The
 * caller then passes them as shared pointers to the constructor, which stores them with a key
 * taken from the geometry. Masks are painted antialiased with QPainter into transparent pictures,
 * and the corner masks keep only the alpha channel.
 */
#include "core/render/frame_stage.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QPainter>
#include <QPainterPath>

#include "core/render/frame_shadow.h"
#include "core/render/soft_shape.h"

namespace lumivid {

namespace {

// Grows to whole pixels, so every pixel the rectangle touches lies inside.
QRect outward(const QRectF& rect) { return rect.toAlignedRect(); }

// Paints the rounded frame outline in white into a picture covering only `area`, then keeps each
// pixel's alpha as one byte, row by row. Blending can then read 0 to 255 coverage without touching
// colour channels.
FrameStage::CornerMask cornerMask(const QRect& area, const QRectF& frame, double radius) {
    FrameStage::CornerMask mask{area, {}};
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        // Shifting by the area's corner lets the path stay in canvas coordinates.
        painter.translate(-area.x(), -area.y());
        painter.fillPath(roundedPath(frame, radius), Qt::white);
    }
    mask.coverage.resize(static_cast<std::size_t>(area.width()) * static_cast<std::size_t>(area.height()));
    for (int y = 0; y < area.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < area.width(); ++x)
            mask.coverage[static_cast<std::size_t>(y) * area.width() + x] = static_cast<std::uint8_t>(qAlpha(row[x]));
    }
    return mask;
}

}  // namespace

// Holds only the canvas, frame rectangle and corner radius; shadow and bubble settings are not
// part of the key.
FrameStage::Key FrameStage::keyFor(const FrameGeometry& geometry) {
    return {geometry.canvas, geometry.frame, geometry.cornerRadius};
}

QImage FrameStage::drawBase(const FrameGeometry& g, const QImage& backdrop, PicturePool& pictures,
                            ShadowDrawing shadow) {
    // drawFrameShadow writes every pixel of `base` from the backdrop, so the pooled picture needs
    // no clearing. Which way the shadow was drawn is not kept.
    QImage base = pictures.image(backdrop.size());
    drawFrameShadow(backdrop, base, g, pictures, shadow);
    return base;
}

FrameStage::CornerMasks FrameStage::drawCorners(const FrameGeometry& g) {
    CornerMasks corners;
    const QRect canvas(QPoint(0, 0), g.canvas);
    const QRectF frame(g.frame);
    // Corners: only their squares have pixels the outline cuts through. The squares are kept
    // apart so no pixel is blended twice when the corners meet on a narrow frame.
    if (g.cornerRadius > 0.5) {
        const int side = static_cast<int>(std::ceil(g.cornerRadius));
        const QRect& r = g.frame;
        // Each square is capped at half the frame side, rounded up, and the far square starts no
        // earlier than the near one ends. For example, with left 0, width 10 and radius 8: side 8,
        // leftEnd = min(8, 5) = 5, rightStart = max(5, 2) = 5, so the squares cover columns 0–4
        // and 5–9.
        const int leftEnd = std::min(r.left() + side, r.left() + (r.width() + 1) / 2);
        const int topEnd = std::min(r.top() + side, r.top() + (r.height() + 1) / 2);
        const int rightStart = std::max(leftEnd, r.right() + 1 - side);
        const int bottomStart = std::max(topEnd, r.bottom() + 1 - side);
        const QRect squares[] = {
            QRect(QPoint(r.left(), r.top()), QPoint(leftEnd - 1, topEnd - 1)),
            QRect(QPoint(rightStart, r.top()), QPoint(r.right(), topEnd - 1)),
            QRect(QPoint(r.left(), bottomStart), QPoint(leftEnd - 1, r.bottom())),
            QRect(QPoint(rightStart, bottomStart), QPoint(r.right(), r.bottom())),
        };
        for (const QRect& square : squares) {
            // Squares are clipped to the canvas and empty ones are dropped, so there may be fewer
            // than four masks.
            const QRect area = square.intersected(canvas);
            if (!area.isEmpty()) corners.push_back(cornerMask(area, frame, g.cornerRadius));
        }
    }
    return corners;
}

FrameStage::Bubble FrameStage::drawBubble(const FrameGeometry& g, PicturePool& pictures) {
    Bubble layers;
    const QRectF& bubble = g.bubble;
    // The mask starts at the whole pixel at or before the bubble's corner and ends at the last
    // pixel its right and bottom edges reach, so fractional edges keep their partial coverage.
    layers.maskAt = QPoint(static_cast<int>(std::floor(bubble.left())), static_cast<int>(std::floor(bubble.top())));
    const QRect maskArea(layers.maskAt, QPoint(static_cast<int>(std::ceil(bubble.right())) - 1,
                                               static_cast<int>(std::ceil(bubble.bottom())) - 1));
    layers.mask = QImage(maskArea.size(), QImage::Format_ARGB32_Premultiplied);
    layers.mask.fill(Qt::transparent);
    {
        QPainter painter(&layers.mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(-maskArea.x(), -maskArea.y());
        painter.fillPath(roundedPath(bubble, g.bubbleRadius), Qt::white);
    }

    // The ring is the bubble grown by ringWidth on each side; its radius grows by the same amount
    // so its curve stays parallel to the bubble's.
    const double grow = g.ringWidth;
    const QRectF ring = bubble.adjusted(-grow, -grow, grow, grow);
    const QRectF shadow = bubble.translated(0, g.bubbleShadowOffset);
    const int margin = blurMargin(g.bubbleShadowSigma);
    // The underlay area holds both the ring and the offset shadow with its blur margin, so neither
    // is cut off.
    const QRect area = outward(ring).united(outward(shadow).adjusted(-margin, -margin, margin, margin));
    layers.underlay = softShape(area, shadow, g.bubbleRadius, black(0.4), g.bubbleShadowSigma, pictures);
    layers.underlayAt = area.topLeft();
    // The ring is painted over the shadow in the same picture, as 90% white.
    QPainter painter(&layers.underlay);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(-area.x(), -area.y());
    QColor white(Qt::white);
    white.setAlphaF(0.9f);
    painter.fillPath(roundedPath(ring, g.bubbleRadius + grow), white);
    return layers;
}

// The parts are shared, not drawn again, so stages for different settings can hold the same
// layers.
FrameStage::FrameStage(const FrameGeometry& g, std::shared_ptr<const QImage> base,
                       std::shared_ptr<const CornerMasks> corners, std::shared_ptr<const Bubble> bubble)
    : key_(keyFor(g)), base_(std::move(base)), corners_(std::move(corners)), bubble_(std::move(bubble)) {}

}  // namespace lumivid
