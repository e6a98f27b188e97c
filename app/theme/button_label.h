#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

namespace lumivid {

class SymbolReplace;

// What a button shows: a text, a symbol, or a symbol followed by a text.
struct ButtonLabel {
    QString text;
    QString symbol;  // symbol name, see Symbols; empty for none
    // Draws the symbol instead of drawing it still, so a change of symbol animates.
    const SymbolReplace* face = nullptr;

    static constexpr qreal spacing = 6.0;

    QSizeF size(const QFont& font) const;
    // Centred in `rect`.
    void paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color) const;
};

}  // namespace lumivid
