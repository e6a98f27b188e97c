#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "core/render/frame_geometry.h"
#include "core/render/frame_shadow.h"
#include "core/render/picture_pool.h"

namespace lumivid {

// Everything of a frame that does not move while the canvas and the frame rectangle stay the
// same: the backdrop with the frame's shadow, the coverage of the frame's rounded corners, and
// the camera bubble's shadow, ring and outline. Drawn once, then only copied and blended, so a
// frame costs the moving parts alone. Its parts are drawn apart (see the draw functions), so
// that a renderer for other settings can reuse those that did not change. Immutable once built;
// shared between threads.
class FrameStage {
public:
    struct Key {
        QSize canvas;
        QRect frame;
        double cornerRadius = 0;
        bool operator==(const Key&) const = default;
    };

    // The coverage (0 to 255) of the frame's rounded outline over one corner of it.
    struct CornerMask {
        QRect area;                          // canvas pixels
        std::vector<std::uint8_t> coverage;  // area.width() per row
    };
    using CornerMasks = std::vector<CornerMask>;

    // The camera bubble's layers, in canvas pixels.
    struct Bubble {
        QImage underlay;  // shadow and ring
        QPoint underlayAt;
        QImage mask;  // outline, opaque white with soft edges
        QPoint maskAt;
    };

    static Key keyFor(const FrameGeometry& geometry);

    // The backdrop (canvas sized) with the frame's shadow, when the geometry has one, drawn on
    // it. Pictures, kept and scratch, come from `pictures`.
    static QImage drawBase(const FrameGeometry& geometry, const QImage& backdrop, PicturePool& pictures,
                           ShadowDrawing shadow = ShadowDrawing::ninePiece);
    static CornerMasks drawCorners(const FrameGeometry& geometry);
    // Only for a geometry with a bubble (bubbleSide > 0).
    static Bubble drawBubble(const FrameGeometry& geometry, PicturePool& pictures);

    // `bubble` may be null: no bubble.
    FrameStage(const FrameGeometry& geometry, std::shared_ptr<const QImage> base,
               std::shared_ptr<const CornerMasks> corners, std::shared_ptr<const Bubble> bubble);

    const Key& key() const { return key_; }
    // Backdrop with the frame's shadow, canvas sized.
    const QImage& base() const { return *base_; }
    const CornerMasks& corners() const { return *corners_; }

    // The bubble's shadow and ring, to blend at `bubbleUnderlayAt()`; null without a bubble.
    const QImage& bubbleUnderlay() const { return bubble_ ? bubble_->underlay : none_; }
    QPoint bubbleUnderlayAt() const { return bubble_ ? bubble_->underlayAt : QPoint(); }
    // The bubble's outline as opaque white with soft edges, at `bubbleAt()`, the whole pixel at
    // or before the bubble's corner: the bubble's fractional position is drawn into it.
    const QImage& bubbleMask() const { return bubble_ ? bubble_->mask : none_; }
    QPoint bubbleAt() const { return bubble_ ? bubble_->maskAt : QPoint(); }

private:
    Key key_;
    std::shared_ptr<const QImage> base_;
    std::shared_ptr<const CornerMasks> corners_;
    std::shared_ptr<const Bubble> bubble_;
    QImage none_;
};

}  // namespace lumivid
