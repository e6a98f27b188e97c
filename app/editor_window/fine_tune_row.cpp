/*
 * Paints a symbol, a title and a chevron, turning the chevron by an animated angle. setOpen
 * retargets that angle; each animation frame repaints, and paintEvent reads the angle's current
 * value. The size hint is measured from the same three parts and also serves as the minimum, so
 * the row never gets smaller than its content.
 */
#include "app/editor_window/fine_tune_row.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kSymbolSize = 11.0;
constexpr qreal kChevronSize = 9.0;
constexpr qreal kSpacing = 6.0;
// Keeps the row at least 20 high even when the font is smaller.
constexpr qreal kMinimumHeight = 20.0;

QFont titleFont() {
    QFont font = Typo::body();
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

FineTuneRow::FineTuneRow(QWidget* parent) : QAbstractButton(parent) {
    setText(tr("Fine-tune"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text());
    OptionalAnchor{QStringLiteral("fineTune")}.apply(this);
    angle_.setOnFrame([this] { update(); });
}

void FineTuneRow::setOpen(bool open) {
    open_ = open;
    // The immediate update covers a change made with no motion in force.
    angle_.setTarget(open ? 0.0 : -90.0);
    update();
}

QSize FineTuneRow::sizeHint() const {
    const qreal symbol = Symbols::size(u"slider.horizontal.3", kSymbolSize).width();
    const qreal chevron = Symbols::size(u"chevron.down", kChevronSize).width();
    const qreal width = symbol + kSpacing + QFontMetricsF(titleFont()).horizontalAdvance(text()) + kSpacing + chevron;
    const qreal height = std::max(QFontMetricsF(titleFont()).height(), kMinimumHeight);
    return {int(std::ceil(width)), int(std::ceil(height))};
}

QSize FineTuneRow::minimumSizeHint() const { return sizeHint(); }

void FineTuneRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF symbol = Symbols::size(u"slider.horizontal.3", kSymbolSize);
    const qreal middle = height() / 2.0;
    Symbols::draw(painter, QRectF(QPointF(0, middle - symbol.height() / 2), symbol), u"slider.horizontal.3",
                  Ink::text2(), kSymbolSize);
    painter.setFont(titleFont());
    painter.setPen(Ink::text2());
    // The title box starts after the symbol and spacing and is centred vertically with it.
    painter.drawText(QRectF(symbol.width() + kSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());

    const QSizeF chevron = Symbols::size(u"chevron.down", kChevronSize);
    const QRectF box(width() - chevron.width(), middle - chevron.height() / 2, chevron.width(), chevron.height());
    // Moving to the box's centre, rotating and moving back turns the chevron in place rather than
    // about the widget's corner.
    painter.translate(box.center());
    painter.rotate(angle_.value());
    painter.translate(-box.center());
    Symbols::draw(painter, box, u"chevron.down", Ink::text2(), kChevronSize);
}

}  // namespace lumivid
