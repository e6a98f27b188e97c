#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace lumivid {

// Symbols by the names the interface uses ("scissors", "trash", "play.fill" …), drawn from the
// Material Icons font.
class Symbols {
public:
    Symbols() = delete;

    // The Material Icons code point for a symbol name, 0 for a name without one.
    static char32_t codePoint(QStringView name);
    static QStringList names();

    // A symbol that sits beside text of `textSize` with the same visual weight. The icon font's
    // glyphs fill about 5/6 of their em square, so the em is enlarged to match the text.
    static QFont font(qreal textSize);
    static QSizeF size(QStringView name, qreal textSize);

    // Draws the symbol centred in `box`; draws nothing for an unknown name.
    static void draw(QPainter& painter, const QRectF& box, QStringView name, const QColor& color, qreal textSize);
};

}  // namespace lumivid
