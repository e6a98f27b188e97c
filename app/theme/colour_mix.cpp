#include "app/theme/colour_mix.h"

#include <algorithm>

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

}  // namespace lumivid
