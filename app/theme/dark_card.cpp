/*
 * Paints a DarkCard in two layers. The card fills its rounded plate, and a child CardBorder the
 * size of the card draws the outline above whatever children the card holds. The card resizes the
 * border with itself and raises it whenever another child is added. The border reads selection and
 * radius back from the card at each paint. Both painting steps are static, so other code can draw
 * the same look without the widget.
 */
#include "app/theme/dark_card.h"

#include <QChildEvent>
#include <QPainter>
#include <QPainterPath>

#include "app/theme/ink.h"

namespace lumivid {

namespace {

// Draws the card's border above whatever content the card holds.
class CardBorder final : public QWidget {
public:
    explicit CardBorder(DarkCard* card) : QWidget(card), card_(card) {
        // Clicks pass through the border to the content beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        DarkCard::paintBorder(painter, QRectF(rect()), card_->selection(), card_->radius());
    }

private:
    DarkCard* card_ = nullptr;
};

}  // namespace

DarkCard::DarkCard(Selection selection, qreal radius, QWidget* parent)
    : QWidget(parent), selection_(selection), radius_(radius) {
    setAttribute(Qt::WA_NoSystemBackground);
    // Kept in a QPointer; the card's other members check it for null before use.
    border_ = new CardBorder(this);
    // Covers the card from the start; resizeEvent keeps it that way.
    border_->setGeometry(rect());
}

DarkCard::~DarkCard() = default;

void DarkCard::setSelection(Selection selection) {
    selection_ = selection;
    update();
    // The border is a separate widget, so repainting the card alone would leave a stale outline.
    if (!border_.isNull()) {
        border_->update();
    }
}

void DarkCard::paintFill(QPainter& painter, const QRectF& rect, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(rect, radius, radius);
    painter.fillPath(plate, Ink::raised());
    painter.restore();
}

void DarkCard::paintBorder(QPainter& painter, const QRectF& rect, Selection selection, qreal radius) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Selection thickens the line from 1 to 1.5.
    const qreal line = selection == Selection::selected ? selectedLine : plainLine;
    // Inset by half the line so the stroke never spills past the card's outline.
    const QRectF inner = rect.adjusted(line / 2, line / 2, -line / 2, -line / 2);
    QPainterPath edge;
    edge.addRoundedRect(inner, radius - line / 2, radius - line / 2);
    // The gradient spans the whole card rect, not just the inset path.
    QPen pen = selection == Selection::selected ? QPen(QBrush(Ink::gradient(rect)), line) : QPen(Ink::hairline(), line);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A miter limit of 10 keeps sharp joins mitred rather than bevelled.
    pen.setMiterLimit(10.0);
    painter.strokePath(edge, pen);
    painter.restore();
}

void DarkCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFill(painter, QRectF(rect()), radius_);
}

void DarkCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!border_.isNull()) {
        border_->setGeometry(rect());
    }
}

void DarkCard::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // The border's own arrival is excluded. Any other child is pushed below it.
    if (event->added() && !border_.isNull() && event->child() != border_.data()) {
        // Content added later would otherwise lie over the border.
        border_->raise();
    }
}

}  // namespace lumivid
