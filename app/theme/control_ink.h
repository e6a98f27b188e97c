#pragma once

#include <QColor>
#include <QPalette>

#include "app/theme/ink.h"

namespace lumivid {

// The colours Qt's own controls are drawn in (text fields, drop-down lists, number fields,
// scroll bars, the menu bar), for a window of either look. A dark window gets the interface's
// own palette; a light one the same values turned over (black where the dark look has white,
// at the same opacities), so both read as one family.
struct ControlInk {
    QColor field;         // a field's fill at rest
    QColor fieldHover;    // ... under the pointer
    QColor border;        // the field's outline
    QColor focus;         // the outline of the field that has the keyboard
    QColor text;          // what is typed or chosen
    QColor quietText;     // arrows and chevrons
    QColor handle;        // a scroll bar's handle at rest
    QColor handleActive;  // ... under the pointer or dragged

    static ControlInk of(Appearance appearance);
    static ControlInk of(const QPalette& palette) { return of(Ink::appearanceOf(palette)); }
};

// The colours of menus and tooltips. They stay dark over a light window too: they float over
// the interface's dark screens far more often than over anything else.
struct PopupInk {
    PopupInk() = delete;
    static QColor panel();            // the menu's and the tooltip's fill
    static QColor border();           // their outline
    static QColor text();             // an item's title
    static QColor shortcut();         // the shortcut column
    static QColor disabled();         // an item that cannot be chosen
    static QColor highlight();        // the plate under the item the pointer is on
    static QColor dangerHighlight();  // ... when that item destroys something
    static QColor highlightedText();  // text on either plate
    static QColor danger();           // a destructive item's title at rest
    static QColor separator();

    // A palette with these colours, for the parts of a popup Qt draws from the palette.
    static QPalette palette(const QPalette& base);
};

}  // namespace lumivid
