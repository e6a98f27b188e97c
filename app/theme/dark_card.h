#pragma once

#include <QPointer>
#include <QWidget>

#include "app/theme/radius.h"

namespace lumivid {

// The standard dark card: a raised plate with a hairline border, or a gradient border when
// selected. Content goes in through a layout set on the card and brings its own padding; the
// border is drawn over the content and inside the edge, so selecting a card never changes its
// size.
class DarkCard : public QWidget {
    Q_OBJECT

public:
    enum class Selection { plain, selected };

    explicit DarkCard(Selection selection = Selection::plain, qreal radius = Radius::card, QWidget* parent = nullptr);
    ~DarkCard() override;

    void setSelection(Selection selection);
    Selection selection() const { return selection_; }
    qreal radius() const { return radius_; }

    static constexpr qreal plainLine = 1.0;
    static constexpr qreal selectedLine = 1.5;

    static void paintFill(QPainter& painter, const QRectF& rect, qreal radius);
    static void paintBorder(QPainter& painter, const QRectF& rect, Selection selection, qreal radius);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    Selection selection_ = Selection::plain;
    qreal radius_ = Radius::card;
    QPointer<QWidget> border_;
};

}  // namespace lumivid
