#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>

#include <optional>

#include "core/media/decoded_picture.h"

namespace lumivid {

// A picture ready to be sampled bilinearly, and the part of it to draw.
struct DrawSource {
    QImage image;
    QRectF rect;
};

// What to sample for drawing the `rect` part of `source` at `scaleX` × `scaleY`. Below a drawing
// scale of 0.5 bilinear sampling skips source pixels and a moving picture shimmers, so there
// the part (with a pixel of its surroundings for the filter) is first shrunk with area
// filtering: halved, each pixel the mean of four, until the scale left is 0.5 or more.
// Otherwise the picture itself is returned, shared, not copied.
//
// The halved copies live in memory of the calling thread that is reused from call to call, also
// when the part's size changes (a zoom in motion), so a steady stream of frames allocates
// nothing. A returned copy is a view of that memory: use it before the next call on the same
// thread. (QImage::scaled would do the area
// filtering too, but it spreads the work over Qt's thread pool, which a frame drawn on one thread among many must not.)
DrawSource shrinkForScale(const QImage& source, const QRectF& rect, double scaleX, double scaleY);

// The same for a picture kept as 4:2:0 planes: none when no shrinking is needed (the resampler
// then reads the planes themselves); otherwise only the part (with its pixel of surroundings)
// is converted, into a buffer of the calling thread, and shrunk exactly as its BGRA copy would be.
std::optional<DrawSource> shrinkForScale(const YuvPicture& source, const QRectF& rect, double scaleX, double scaleY);

// Draws the `sourceRect` part of `source` into `target` with the painter, bilinearly, through
// shrinkForScale(); the painter's own scale counts towards the drawing scale. For pictures the
// resampler cannot take.
void drawScaled(QPainter& painter, const QRectF& target, const QImage& source, const QRectF& sourceRect);

}  // namespace lumivid
