/*
 * Lays out and paints a notice row. The symbol sits at the left, nudged down by a small top
 * offset, and the wrapped text starts after the symbol's width plus a gap. textRect measures the
 * wrapped text for a given width. heightForWidth and both size hints build on that measurement, so
 * the row's fixed height follows its width and its text.
 */
#include "app/editor_window/notice_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kNoticeSymbolSize = 12.0;
constexpr qreal kSymbolTop = 1.0;
constexpr qreal kNoticeSpacing = 8.0;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

NoticeRow::NoticeRow(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent), symbol_(symbol), text_(text) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAccessibleName(text);
}

QFont NoticeRow::textFont() { return Typo::small(); }

QRectF NoticeRow::textRect(qreal width) const {
    const qreal left = Symbols::size(symbol_, kNoticeSymbolSize).width() + kNoticeSpacing;
    // The measuring box is effectively unbounded in height, so only the width limits the wrap, and
    // the width is kept at 1 or more even when the row is narrower than the symbol column.
    const QRectF bounds = QFontMetricsF(textFont()).boundingRect(
        QRectF(0, 0, std::max<qreal>(1.0, width - left), 1e6), kTextFlags, text_);
    return {left, 0, std::max<qreal>(1.0, width - left), bounds.height()};
}

void NoticeRow::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    // The height depends on the text, so the layout is asked to query heightForWidth again.
    updateGeometry();
    update();
}

int NoticeRow::heightForWidth(int width) const {
    const qreal symbolHeight = kSymbolTop + Symbols::size(symbol_, kNoticeSymbolSize).height();
    // The taller of the symbol (including its top offset) and the wrapped text, rounded up to a
    // whole pixel.
    return int(std::ceil(std::max(symbolHeight, textRect(width).height())));
}

QSize NoticeRow::sizeHint() const { return {240, heightForWidth(240)}; }

// Uses the current width, at least 120, so the minimum height matches the text as it wraps now
// rather than at the 240-pixel hint.
QSize NoticeRow::minimumSizeHint() const { return {120, heightForWidth(std::max(width(), 120))}; }

void NoticeRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF symbol = Symbols::size(symbol_, kNoticeSymbolSize);
    Symbols::draw(painter, QRectF(QPointF(0, kSymbolTop), symbol), symbol_, Ink::text3(), kNoticeSymbolSize);
    painter.setFont(textFont());
    painter.setPen(Ink::text2());
    painter.drawText(textRect(width()), kTextFlags, text_);
}

}  // namespace lumivid
