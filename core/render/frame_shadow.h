#pragma once

#include <QImage>

#include "core/render/frame_geometry.h"
#include "core/render/picture_pool.h"

namespace lumivid {

// How the soft shadow under the framed recording is made.
enum class ShadowDrawing {
    // One small rounded rectangle is blurred, and the canvas-sized shadow is put together from
    // its corners, its edges stretched and its solid middle: the cost no longer grows with the
    // canvas. A frame too small for the pieces is blurred whole.
    ninePiece,
    // The shadow blurred whole at its full size: what the pieces stand in for, kept to check
    // them against.
    wholeBlur,
};

// Writes `backdrop` into `base`, a Format_ARGB32_Premultiplied picture of the same size, with
// the shadow of the frame of `geometry` laid over it; a plain copy when the geometry has no
// shadow. Scratch pictures come from `pictures`. Tells how the shadow was made: a frame too
// small for pieces is blurred whole.
ShadowDrawing drawFrameShadow(const QImage& backdrop, QImage& base, const FrameGeometry& geometry,
                              PicturePool& pictures, ShadowDrawing drawing = ShadowDrawing::ninePiece);

}  // namespace lumivid
