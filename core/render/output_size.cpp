// Canvas sizes: the one place where a canvas's shape and size are computed, so the preview,
// the thumbnails and the exported file always agree.
#include <cmath>

#include "core/render/frame_renderer.h"

namespace lumivid {

namespace {

constexpr double kWide = 16.0 / 9.0;
constexpr double kClassic = 4.0 / 3.0;
constexpr double kTall = 0.5625;
// No encoder or picture takes sides this long; the cap keeps the integer conversion defined.
constexpr double kMaxSide = 65536;

// The nearest even whole number (halves away from zero), at least 2.
int even(double x) {
    if (!(x > 2)) return 2;  // also a value that is not a number
    if (x > kMaxSide) return static_cast<int>(kMaxSide);
    return static_cast<int>(std::max(2 * std::round(x / 2), 2.0));
}

// Width ÷ height of the recording when it can be told, else nothing.
bool sourceRatio(QSizeF source, double& r) {
    if (!(source.height() > 0)) return false;
    r = source.width() / source.height();
    return true;
}

}  // namespace

QSize FrameRenderer::outputSize(AspectRatio aspect, QSizeF source, ShortSide shortSide) {
    const double s = shortSide.pixels;
    switch (aspect) {
        case AspectRatio::wide: return {even(kWide * s), even(s)};
        case AspectRatio::tall: return {even(s), even(s / kTall)};
        case AspectRatio::square: return {even(s), even(s)};
        case AspectRatio::classic: return {even(kClassic * s), even(s)};
        case AspectRatio::original: {
            double r = 0;
            if (!sourceRatio(source, r)) return {even(kWide * s), even(s)};
            if (r >= 1) return {even(r * s), even(s)};
            return {even(s), even(s / r)};
        }
    }
    return {even(kWide * s), even(s)};
}

QSize FrameRenderer::outputSize(AspectRatio aspect, QSizeF source, LongSide longSide) {
    const double l = longSide.pixels;
    double s = l / kWide;
    switch (aspect) {
        case AspectRatio::wide: s = l / kWide; break;
        case AspectRatio::tall: s = kTall * l; break;
        case AspectRatio::square: s = l; break;
        case AspectRatio::classic: s = l / kClassic; break;
        case AspectRatio::original: {
            double r = 0;
            if (!sourceRatio(source, r))
                s = l / kWide;
            else
                s = r >= 1 ? l / r : r * l;
            break;
        }
    }
    return outputSize(aspect, source, ShortSide{s});
}

}  // namespace lumivid
