#pragma once

#include <cstdint>

#include <QImage>
#include <QPoint>
#include <QRect>

#include "core/media/decoded_picture.h"

namespace lumivid {

// Where a canvas pixel samples its source along one axis: the centre of canvas pixel i shows
// source position origin + step × (i + 0.5). A negative step mirrors.
struct AxisMap {
    double origin = 0;
    double step = 1;
};

// How resampled pixels meet what is already there.
enum class ResampleBlend {
    // Opaque results are written as they are; others are composited over `under`, a picture of
    // the same size as `out` (the backdrop), so `out` need not hold anything there beforehand.
    replaceOverUnder,
    // Results are composited over `out`, each first faded by `opacity` and by `mask`'s alpha
    // when there is a mask (a coverage mask whose top-left pixel sits at canvas `maskAt`).
    over,
};

struct ResampleTarget {
    QImage* out = nullptr;  // Format_ARGB32_Premultiplied
    QRect area;             // canvas pixels to fill; clipped to `out`
    ResampleBlend blend = ResampleBlend::replaceOverUnder;
    const QImage* under = nullptr;
    const QImage* mask = nullptr;
    QPoint maskAt;
    std::uint32_t opacity = 255;  // 0 to 255
};

// Which row loops to run: the fastest the CPU offers (vector units where present), or the
// plain ones. Both draw exactly the same pixels; tests compare them.
enum class ResampleKernels { fastest, plain };

// Bilinear resampling of a Format_RGB32 or Format_ARGB32_Premultiplied picture, with the
// picture's edge pixels repeated beyond it. This is the per-frame workhorse: it draws the
// recording and the camera, so it allocates nothing per call (its row tables live per thread)
// and runs on the calling thread only, unlike QPainter, which farms large fills out to a thread
// pool. Scales below 0.5 skip source pixels; callers shrink such pictures first.
void resampleBilinear(const QImage& source, AxisMap x, AxisMap y, const ResampleTarget& target,
                      ResampleKernels kernels = ResampleKernels::fastest);

// The same from 4:2:0 planes, converting only the rows and columns the drawing reads, each pixel
// exactly as a whole-picture conversion would give it: drawing from the planes shows the same
// pixels as drawing their BGRA copy.
void resampleBilinear(const YuvPicture& source, AxisMap x, AxisMap y, const ResampleTarget& target,
                      ResampleKernels kernels = ResampleKernels::fastest);

// Whether resampleBilinear() takes pictures of this format.
bool canResample(const QImage& source);

// Composites a premultiplied picture over `out` (source-over) with its top-left corner at `at`.
void blendOver(const QImage& picture, QPoint at, QImage& out);

}  // namespace lumivid
