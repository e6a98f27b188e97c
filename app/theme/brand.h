#pragma once

#include <QColor>
#include <QList>

#include "app/theme/ink.h"

namespace lumivid {

// The maker's two brand colours, handed to the kit at start so its own windows match.
struct Brand {
    Brand() = delete;
    static const QColor& flame() { return Ink::violet(); }
    static const QColor& berry() { return Ink::blue(); }
    // In the order the kit expects: flame, then berry.
    static QList<QColor> colors() { return {flame(), berry()}; }
};

}  // namespace lumivid
