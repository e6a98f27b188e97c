#pragma once

#include <QImage>

namespace lumivid {

// What lies beyond the picture's edge while blurring.
enum class BlurEdge {
    transparent,  // nothing: shapes fade out (shadows)
    clamp,        // the edge pixels repeated without limit (backdrops)
};

enum class BlurChannels {
    all,
    alphaOnly,  // for black shadows only: the colour channels must be zero
};

// Gaussian blur of a Format_ARGB32_Premultiplied picture, in place. Sigmas from 2 use three box
// passes per axis (the usual approximation, within a few percent of the true curve and
// independent of sigma in cost), from 8 on a shrunk copy; small ones a sampled kernel. Used only
// on cached layers, never per frame. Other formats are converted first.
void gaussianBlur(QImage& image, double sigma, BlurEdge edge, BlurChannels channels = BlurChannels::all);

}  // namespace lumivid
