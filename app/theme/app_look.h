#pragma once

#include <QPalette>

namespace lumivid {

// The application's look for everything Qt draws itself: one style, one palette on the
// interface's colours, and tooltips that keep clear of the pointer. Installed once, at start.
struct AppLook {
    AppLook() = delete;

    // The interface's own dark palette over `base`: the main window and its sheets wear it
    // whatever the desktop's look.
    static QPalette darkPalette(const QPalette& base);

    // The application's palette on a desktop whose own palette is `desktop`: the dark palette
    // on a dark desktop; on a light one the desktop's own with the application's accent. Menus
    // and tooltips are dark on both.
    static QPalette paletteFor(const QPalette& desktop);

    // Loads the interface's faces and sets the text face, the style, the palette (from the
    // desktop's present palette), the tooltips' palette and type, the tooltip placement and the
    // focus ring.
    // Needs a QApplication; a second call does nothing.
    static void install();
};

}  // namespace lumivid
