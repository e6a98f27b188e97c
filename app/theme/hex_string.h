#pragma once

#include <QColor>
#include <QString>

namespace lumivid {

// A colour as a colour text, "#RRGGBB" in upper case, opacity left out. The colour well of the
// Look panel stores the picked colour this way.
QString hexString(const QColor& color);

// A colour with its opacity, as a style sheet writes it: "rgba(r,g,b,a)".
QString cssColor(const QColor& color);

}  // namespace lumivid
