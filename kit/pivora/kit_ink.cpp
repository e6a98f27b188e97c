/*
 * Derives colours from a palette: window lightness under 128 reads as dark; the track is window
 * text at 14% opacity.
 */
#include "pivora/kit_ink.h"

namespace pivora {

bool KitInk::isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

QColor KitInk::accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QColor KitInk::track(const QPalette& palette) {
    QColor colour = palette.color(QPalette::WindowText);
    colour.setAlphaF(0.14f);
    return colour;
}

}  // namespace pivora
