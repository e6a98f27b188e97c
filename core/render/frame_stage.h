#pragma once

#include <cstdint>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "core/render/frame_geometry.h"

namespace lumivid {

// Everything of a frame that does not move while the canvas and the frame rectangle stay the
// same: the backdrop with the frame's shadow, the coverage of the frame's rounded corners, and
// the camera bubble's shadow, ring and outline. Drawn once, then only copied and blended, so a
// frame costs the moving parts alone. Immutable once built; shared between threads.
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
        QRect area;  // canvas pixels
        std::vector<std::uint8_t> coverage;  // area.width() per row
    };

    static Key keyFor(const FrameGeometry& geometry);

    FrameStage(const FrameGeometry& geometry, const QImage& backdrop);

    const Key& key() const { return key_; }
    // Backdrop with the frame's shadow, canvas sized.
    const QImage& base() const { return base_; }
    const std::vector<CornerMask>& corners() const { return corners_; }

    // The bubble's shadow and ring, to blend at `bubbleUnderlayAt()`; null without a bubble.
    const QImage& bubbleUnderlay() const { return bubbleUnderlay_; }
    QPoint bubbleUnderlayAt() const { return bubbleUnderlayAt_; }
    // The bubble's outline as opaque white with soft edges, at `bubbleAt()`, the whole pixel at
    // or before the bubble's corner: the bubble's fractional position is drawn into it.
    const QImage& bubbleMask() const { return bubbleMask_; }
    QPoint bubbleAt() const { return bubbleAt_; }

private:
    Key key_;
    QImage base_;
    std::vector<CornerMask> corners_;
    QImage bubbleUnderlay_;
    QPoint bubbleUnderlayAt_;
    QImage bubbleMask_;
    QPoint bubbleAt_;
};

}  // namespace lumivid
