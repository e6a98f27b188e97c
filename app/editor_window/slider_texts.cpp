#include "app/editor_window/slider_texts.h"

#include <cmath>

namespace lumivid {

QString truncatedFigure(double value) {
    if (std::isnan(value)) return QStringLiteral("–");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("∞") : QStringLiteral("−∞");
    const double whole = std::trunc(value);
    // Printed from the double: an integer type would overflow on a value from an edited file.
    return QString::asprintf("%.0f", whole == 0.0 ? 0.0 : whole);
}

QString truncatedPercent(double fraction) { return truncatedFigure(fraction * 100.0) + QLatin1Char('%'); }

}  // namespace lumivid
