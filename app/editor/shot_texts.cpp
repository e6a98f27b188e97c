/*
 * Turns a shot's figures into display text: whole values drop their decimals in rates and chips,
 * and other values keep one decimal or up to 15 significant digits.
 */
#include "app/editor/shot_texts.h"

#include <cmath>

namespace lumivid {

namespace {

const QString kTimes = QStringLiteral("\u00D7");

// NaN and infinities count as not whole, so they take the decimal branch.
bool isWhole(double value) { return std::isfinite(value) && std::floor(value) == value; }

}  // namespace

QString rateText(double rate) {
    if (isWhole(rate)) return QString::asprintf("%.0f", rate) + kTimes;
    return QString::asprintf("%.1f", rate) + kTimes;
}

QString scaleText(double scale) { return QString::asprintf("%.1f", scale) + kTimes; }

QString speedChipText(double rate) {
    if (isWhole(rate)) return QString::asprintf("%.0f", rate) + kTimes;
    return QString::number(rate, 'g', 15) + kTimes;
}

QString decimalText(double value) {
    if (isWhole(value)) return QString::asprintf("%.1f", value);
    return QString::number(value, 'g', 15);
}

}  // namespace lumivid
