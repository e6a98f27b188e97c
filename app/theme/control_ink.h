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

// The colours of menus, tooltips and the open lists of drop-down lists. Menus and tooltips are
// dark over a light window too: they float over the interface's dark screens far more often than
// over anything else. A drop-down list's open list belongs to its field and has its window's look:
// light in a light window (the same values turned over, as ControlInk's are).
struct PopupInk {
    PopupInk() = delete;
    static QColor panel(Appearance appearance = Appearance::dark);            // the popup's fill
    static QColor border(Appearance appearance = Appearance::dark);           // its outline
    static QColor text(Appearance appearance = Appearance::dark);             // an item's title
    static QColor shortcut(Appearance appearance = Appearance::dark);         // the shortcut column
    static QColor disabled(Appearance appearance = Appearance::dark);         // an item that cannot be chosen
    static QColor highlight(Appearance appearance = Appearance::dark);        // the plate under the pointer's item
    static QColor dangerHighlight(Appearance appearance = Appearance::dark);  // ... when it destroys something
    static QColor highlightedText(Appearance appearance = Appearance::dark);  // text on either plate
    static QColor danger(Appearance appearance = Appearance::dark);           // a destructive item's title
    static QColor separator(Appearance appearance = Appearance::dark);

    // A palette with these colours, for the parts of a popup Qt draws from the palette.
    static QPalette palette(const QPalette& base, Appearance appearance = Appearance::dark);
};

}  // namespace lumivid
