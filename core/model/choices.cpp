/*
 * Gives the interface labels for background kinds and camera corners, and the width-to-height
 * proportion each aspect choice stands for.
 */
#include "core/model/choices.h"

namespace lumivid {

std::string_view title(BackgroundKind kind) {
    switch (kind) {
        case BackgroundKind::gradient: return "Gradient";
        case BackgroundKind::solid: return "Colour";
        case BackgroundKind::wallpaper: return "Desktop";
    }
    // A value outside the listed cases leaves the switch and gets an empty label.
    return {};
}

std::string_view shortLabel(CamCorner corner) {
    switch (corner) {
        case CamCorner::topLeft: return "Top left";
        case CamCorner::topRight: return "Top right";
        case CamCorner::bottomLeft: return "Bottom left";
        case CamCorner::bottomRight: return "Bottom right";
    }
    return {};
}

double ratio(AspectRatio aspect, QSizeF source) {
    switch (aspect) {
        case AspectRatio::wide: return 16.0 / 9.0;
        case AspectRatio::tall: return 9.0 / 16.0;
        case AspectRatio::square: return 1.0;
        case AspectRatio::classic: return 4.0 / 3.0;
        case AspectRatio::original:
            // `!(h > 0)` also catches a height that is not a number.
            if (!(source.height() > 0)) return 16.0 / 9.0;
            // A 1280 by 1024 source gives 1.25.
            return source.width() / source.height();
    }
    // Any other value falls back to 16:9, as for a source without a usable height.
    return 16.0 / 9.0;
}

}  // namespace lumivid
