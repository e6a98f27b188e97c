#include "app/theme/colour_mix.h"

#include <algorithm>
#include <cmath>

namespace lumivid {

QColor mix(const QColor& from, const QColor& to, qreal amount) {
    const qreal t = std::clamp(amount, 0.0, 1.0);
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QColor scaledAlpha(QColor color, qreal factor) {
    color.setAlphaF(float(color.alphaF() * factor));
    return color;
}

namespace {

qreal relativeLuminance(const QColor& colour) {
    const auto linear = [](qreal c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

}  // namespace

qreal contrastRatio(const QColor& a, const QColor& b) {
    const qreal la = relativeLuminance(a);
    const qreal lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& colour, const QColor& background, qreal contrast) {
    if (contrastRatio(colour, background) >= contrast) return colour;
    // Towards black on a background that black reads better on, else towards white; the least
    // step that reads, found by halving.
    const QColor end = contrastRatio(Qt::black, background) >= contrastRatio(Qt::white, background)
                           ? QColor(Qt::black)
                           : QColor(Qt::white);
    // A little beyond the bound, so the colour still reads once drawn in 8 bits a channel.
    const qreal wanted = contrast * 1.01;
    qreal low = 0.0;
    qreal high = 1.0;
    for (int step = 0; step < 24; ++step) {
        const qreal middle = (low + high) / 2;
        if (contrastRatio(mix(colour, end, middle), background) >= wanted)
            high = middle;
        else
            low = middle;
    }
    QColor found = mix(colour, end, high);
    found.setAlphaF(colour.alphaF());
    return found;
}

}  // namespace lumivid
