#include "app/theme/typo.h"

#include "app/theme/fonts.h"

namespace lumivid {

// Each style is built once, on its first call, and kept in a function-local static; every later
// call returns a copy of that same font.
QFont Typo::headline() {
    static const QFont font = Fonts::font(FontDesign::text, 13.0, QFont::DemiBold);
    return font;
}

QFont Typo::body() {
    static const QFont font = Fonts::font(FontDesign::text, 12.5);
    return font;
}

QFont Typo::small() {
    static const QFont font = Fonts::font(FontDesign::text, 11.5);
    return font;
}

QFont Typo::label() {
    static const QFont font = Fonts::font(FontDesign::text, 10.0, QFont::DemiBold);
    return font;
}

}  // namespace lumivid
