/*
 * Draws a fixed-width card with a title, a wrapping detail line and a thin progress bar, and keeps
 * it placed over its host. The card filters its host's events: a resize, or a child added or
 * removed, reruns place(). place() centres the card horizontally and stacks it above every visible
 * ProgressCard sibling created before it. setDetail resizes the card to fit its words before
 * placing it. The bar is painted over DarkCard's own painting.
 */
#include "app/library/progress_card.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/plain_label.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr int kGap = 10;
constexpr qreal kBarHeight = 3.0;

}  // namespace

ProgressCard::ProgressCard(const QString& title, QWidget* host, int bottom)
    : DarkCard(Selection::plain, Radius::card, host), bottom_(bottom) {
    setFixedWidth(cardWidth);
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 12, 12, 14);
    row_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_ = plainLabel(title, Typo::headline(), Ink::text(), this);
    title_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    detail_ = plainLabel(QString(), Fonts::font(FontDesign::mono, 10.5, QFont::Medium), Ink::text3(), this);
    detail_->setWordWrap(true);
    texts->addWidget(detail_);
    row_->addLayout(texts, 1);
    // Watching the host is what keeps the card in its place when the window is resized or other
    // cards come and go.
    host->installEventFilter(this);
}

ProgressCard::~ProgressCard() = default;

QString ProgressCard::titleText() const { return title_->text(); }

QString ProgressCard::detailText() const { return detail_->text(); }

void ProgressCard::setTitle(const QString& text) { title_->setText(text); }

void ProgressCard::setDetail(const QString& text) {
    detail_->setText(text);
    fit();
}

void ProgressCard::setFraction(double fraction) {
    // Out-of-range values are clamped: 1.4 draws a full bar and -0.2 draws none.
    fraction_ = std::clamp(fraction, 0.0, 1.0);
    update();
}

void ProgressCard::hideBar() {
    bar_ = false;
    update();
}

void ProgressCard::fit() {
    // Words that wrap make it as tall as they need at the card's width.
    const int height = heightForWidth(cardWidth);
    // A non-positive heightForWidth falls back to the size hint's height.
    resize(cardWidth, height > 0 ? height : sizeHint().height());
    place();
}

void ProgressCard::place() {
    QWidget* host = parentWidget();
    if (host == nullptr) {
        return;
    }
    // Under the ones that came before it: each new card stands above the earlier ones.
    int y = host->height() - bottom_ - height();
    // Only siblings listed before this card in children() push it up. The loop stops at this card
    // itself.
    for (QObject* child : host->children()) {
        if (child == this) {
            break;
        }
        if (auto* other = qobject_cast<ProgressCard*>(child); other && !other->isHidden()) {
            y -= other->height() + kGap;
        }
    }
    move((host->width() - width()) / 2, y);
}

bool ProgressCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        switch (event->type()) {
            case QEvent::Resize:
            // A removed child may have been an earlier card, so the stack is worked out again to
            // close the gap.
            case QEvent::ChildRemoved: place(); break;
            case QEvent::ChildAdded:
                // Above the controls added after it, and above the earlier cards' places.
                place();
                raise();
                break;
            default: break;
        }
    }
    return DarkCard::eventFilter(watched, event);
}

void ProgressCard::paintEvent(QPaintEvent* event) {
    DarkCard::paintEvent(event);
    if (!bar_) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The bar along the card's lower edge, inside its rounded corners.
    const qreal inset = radius();
    // The track sits 4 pixels above the lower edge and is inset by the corner radius on both
    // sides.
    const QRectF track(inset, height() - kBarHeight - 4.0, width() - 2 * inset, kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Ink::hairlineStrong());
    painter.drawRoundedRect(track, kBarHeight / 2, kBarHeight / 2);
    if (fraction_ > 0) {
        QRectF done = track;
        // A small nonzero fraction still fills at least one bar height, so some progress is always
        // visible. A fraction of zero draws no fill at all.
        done.setWidth(std::max(kBarHeight, track.width() * fraction_));
        painter.setBrush(Ink::accent());
        painter.drawRoundedRect(done, kBarHeight / 2, kBarHeight / 2);
    }
}

}  // namespace lumivid
