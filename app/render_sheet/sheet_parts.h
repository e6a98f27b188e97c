#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>

#include "app/theme/symbol_bounce.h"

class QLabel;
class QPainter;

namespace lumivid {

// A symbol on its own, sized like text of `textSize`.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString& symbol, const QColor& color, qreal textSize, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    QString symbol() const { return symbol_; }
    // A hop that draws the eye to the symbol (none with less motion). A symbol that hops gets
    // room around it once, so the hop is not clipped at the widget's edges; hopRoom() is that
    // room on each side, for layouts to take back from their spacing.
    void bounce();
    int hopRoom() const;
    const SymbolBounce& bouncing() const { return bounce_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor color_;
    qreal textSize_ = 12.0;
    SymbolBounce bounce_;
    bool roomy_ = false;
};

// The figures' face (JetBrains Mono) at a size and weight.
QFont monoFont(qreal size, QFont::Weight weight);

// Plain text that wraps onto as many lines as it needs.
QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent);

// A labelled cell of the set-up face: the tracked caption over its control, stretching across
// the width it is given.
QWidget* optionCell(const QString& title, QWidget* content, QWidget* parent);

// A note: a quiet symbol beside a wrapping explanation, top-aligned.
QWidget* noteRow(const QString& symbol, const QString& text, QWidget* parent);

// Film black in a rounded box with `picture` (when there is one) fitted inside, as the previews
// of a render show it.
void paintFilmPicture(QPainter& painter, const QRectF& box, const QImage& picture, qreal radius);
// The hairline edge drawn inside such a box, over what it holds.
void paintHairlineEdge(QPainter& painter, const QRectF& box, qreal radius);

}  // namespace lumivid
