/*
 * Gathers the small pieces both Render sheet faces use. SymbolView draws a symbol at text size and
 * can bounce it, growing once to leave room for the hop. The label and cell helpers put together
 * captions, wrapping text and notes. The two paint functions draw a picture on film black in a
 * rounded box and the hairline edge over it; callers paint the picture first and the edge after.
 */
#include "app/render_sheet/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/symbols.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"

namespace lumivid {

SymbolView::SymbolView(const QString& symbol, const QColor& color, qreal textSize, QWidget* parent)
    : QWidget(parent), symbol_(symbol), color_(color), textSize_(textSize) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Each frame of the bounce repaints the symbol at its new scale.
    bounce_.setOnFrame([this] { update(); });
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol_ == symbol) return;
    symbol_ = symbol;
    updateGeometry();
    update();
}

QSize SymbolView::sizeHint() const {
    // An empty symbol still gets at least 1×1. The hop room is added on both sides of each axis.
    const QSize natural = Symbols::size(symbol_, textSize_).toSize().expandedTo(QSize(1, 1));
    return natural + 2 * QSize(hopRoom(), hopRoom());
}

int SymbolView::hopRoom() const {
    if (!roomy_) return 0;
    const QSizeF natural = Symbols::size(symbol_, textSize_);
    // The room is half of the longer side times SymbolBounce::kLift, rounded up to whole pixels.
    return int(std::ceil(std::max(natural.width(), natural.height()) * SymbolBounce::kLift / 2));
}

void SymbolView::bounce() {
    // The first bounce grows the widget once, and it stays that size for every later bounce.
    if (!roomy_) {
        roomy_ = true;
        updateGeometry();
    }
    bounce_.bounce();
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol keeps its natural size inside the hop room, so the room is free for the scaled
    // symbol to spread into.
    const QRectF box = QRectF(rect()).adjusted(hopRoom(), hopRoom(), -hopRoom(), -hopRoom());
    const double scale = bounce_.scale();
    if (scale != 1.0) {
        // The painter is scaled about the box's centre, so the symbol grows in place instead of
        // away from the corner.
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
    }
    Symbols::draw(painter, box, symbol_, color_, textSize_);
}

QFont monoFont(qreal size, QFont::Weight weight) { return Fonts::font(FontDesign::mono, size, weight); }

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    QLabel* label = plainLabel(text, font, color, parent);
    // Its height follows its width: without that flag the layout sizes it for a narrow guess.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setWordWrap(true);
    return label;
}

QWidget* optionCell(const QString& title, QWidget* content, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new TrackedLabel(title, Ink::text3(), cell), 0, Qt::AlignLeft);
    // The control is moved into the cell, so the cell owns it from here on.
    content->setParent(cell);
    column->addWidget(content);
    cell->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return cell;
}

QWidget* noteRow(const QString& symbol, const QString& text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* mark = new SymbolView(symbol, Ink::text3(), 12.0, row);
    // A one-pixel top margin lowers the symbol to sit beside the first line of the text.
    mark->setContentsMargins(0, 1, 0, 0);
    layout->addWidget(mark, 0, Qt::AlignTop);
    auto* words = wrappingLabel(text, Typo::small(), Ink::text2(), row);
    // SetupFace finds the note's text by this object name in order to rewrite it.
    words->setObjectName(QStringLiteral("noteText"));
    layout->addWidget(words, 1, Qt::AlignTop);
    return row;
}

void paintFilmPicture(QPainter& painter, const QRectF& box, const QImage& picture, qreal radius) {
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    // The film black always fills the shape first, so a null picture leaves a plain black box.
    painter.fillPath(shape, Ink::film());
    if (picture.isNull()) return;
    painter.save();
    painter.setClipPath(shape);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is fitted whole and centred. For example, 1920×1080 in a 600×250 box becomes
    // about 444×250, with film black on both sides.
    const QSizeF fitted = QSizeF(picture.size()).scaled(box.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(box.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted), picture);
    painter.restore();
}

void paintHairlineEdge(QPainter& painter, const QRectF& box, qreal radius) {
    painter.save();
    painter.setPen(QPen(Ink::hairline(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Moving the box in by half a pixel puts the one-pixel pen on whole pixels inside the box.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.restore();
}

}  // namespace lumivid
