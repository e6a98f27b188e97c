/*
 * Measures and paints a button's label as one group: an optional symbol sized from the font's text
 * size, then the text. paint() centres the group by asking size() for its whole width, so both
 * must apply the same gap rule.
 */
#include "app/theme/button_label.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

#include "app/theme/fonts.h"
#include "app/theme/symbol_replace.h"
#include "app/theme/symbols.h"

namespace lumivid {

namespace {

qreal textSize(const QFont& font) { return Fonts::size(font); }

}  // namespace

QSizeF ButtonLabel::size(const QFont& font) const {
    const QFontMetricsF metrics(font);
    const QSizeF symbolSize = symbol.isEmpty() ? QSizeF() : Symbols::size(symbol, textSize(font));
    const qreal textWidth = text.isEmpty() ? 0.0 : metrics.horizontalAdvance(text);
    // The gap counts only when both parts have width; a 14-wide symbol and 30-wide text give
    // ceil(14 + 6 + 30) = 50.
    const qreal gap = (symbolSize.width() > 0 && textWidth > 0) ? spacing : 0.0;
    return {std::ceil(symbolSize.width() + gap + textWidth), std::max(metrics.height(), symbolSize.height())};
}

void ButtonLabel::paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color) const {
    const QSizeF whole = size(font);
    const QSizeF symbolSize = symbol.isEmpty() ? QSizeF() : Symbols::size(symbol, textSize(font));
    qreal x = rect.center().x() - whole.width() / 2;
    if (symbolSize.width() > 0) {
        const QRectF box(x, rect.top(), symbolSize.width(), rect.height());
        // With a face set, it draws the symbol instead of Symbols::draw.
        if (face != nullptr) {
            face->paint(painter, box, color, textSize(font));
        } else {
            Symbols::draw(painter, box, symbol, color, textSize(font));
        }
        x += symbolSize.width() + (text.isEmpty() ? 0.0 : spacing);
    }
    if (!text.isEmpty()) {
        painter.save();
        painter.setFont(font);
        painter.setPen(color);
        painter.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         text);
        painter.restore();
    }
}

}  // namespace lumivid
