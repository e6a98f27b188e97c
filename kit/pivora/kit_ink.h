#pragma once

#include <QColor>
#include <QPalette>

namespace pivora {

// The colours the kit's own controls take from the window they sit in, so they belong to it in a
// light look and in a dark one, and wear the accent the application gave its palette.
struct KitInk {
    KitInk() = delete;

    static bool isDark(const QPalette& palette);
    // What fills progress: the palette's accent.
    static QColor accent(const QPalette& palette);
    // The empty part of a track: the window's text colour, faint.
    static QColor track(const QPalette& palette);
};

}  // namespace pivora
