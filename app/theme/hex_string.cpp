#include "app/theme/hex_string.h"

#include <algorithm>
#include <cmath>

namespace lumivid {

namespace {

// Truncates rather than rounds, so 0.5 reads 7F: texts written before stay stable when read
// back and written again. Components outside 0…1 (extended-range colours) are clamped first,
// since every reader of the text expects exactly two digits per component.
int componentByte(float component) {
    if (!std::isfinite(component)) {
        return 0;
    }
    const float clamped = std::clamp(component, 0.0f, 1.0f);
    return int(clamped * 255.0f);
}

}  // namespace

QString hexString(const QColor& color) {
    if (!color.isValid()) {
        return QStringLiteral("#000000");
    }
    const QColor srgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return QString::asprintf("#%02X%02X%02X", componentByte(srgb.redF()), componentByte(srgb.greenF()),
                             componentByte(srgb.blueF()));
}

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

}  // namespace lumivid
