/*
 * Draws the storyboard illustration: a film band centred in the widget and four shot cards in a
 * row over it, each with a miniature window, a numbered badge and a caption. Each card has its own
 * Animator, running from 0 (not shown) to 1 (at rest), and painting reads it for both the card's
 * opacity and its drop below its resting place. The first show schedules one delay per card on the
 * animation clock, which raises shown_ and springs that card in. The destructor cancels those
 * delays, so none reaches a destroyed widget.
 */
#include "app/welcome/hero_storyboard.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/polish/reduced_motion.h"
#include "app/theme/dark_card.h"
#include "app/theme/film_band.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/welcome/mini_app.h"

namespace lumivid {

namespace {

const QSizeF kBand(520, 112);
const QSizeF kThumb(104, 58);
const QSizeF kThumbCloseUp(48, 27);
constexpr qreal kBoardPadding = 4.0;
constexpr qreal kBoardSpacing = 10.0;
constexpr qreal kCaptionGap = 4.0;

QFont captionFont() { return Fonts::font(FontDesign::mono, 8.5, QFont::Medium); }
QFont badgeFont() { return Fonts::font(FontDesign::mono, 8, QFont::Bold); }

// Card width is the thumb plus padding on both sides: 104 + 2 × 4 = 112. Its height is 4 + 58 + 4
// + one caption line + 4.
QSizeF cardSize() {
    return {kThumb.width() + 2 * kBoardPadding,
            kBoardPadding + kThumb.height() + kCaptionGap + QFontMetricsF(captionFont()).height() + kBoardPadding};
}

}  // namespace

const std::array<HeroStoryboard::Card, 4>& HeroStoryboard::cards() {
    // Built once, as a function-local static. The second and fourth cards (positions 1 and 3) are
    // the zoomed ones.
    static const std::array<Card, 4> cards{{
        {QStringLiteral("WIDE · 2.1s"), false},
        {QStringLiteral("2.0× · 3.4s"), true},
        {QStringLiteral("WIDE · 1.2s"), false},
        {QStringLiteral("1.8× · 2.6s"), true},
    }};
    return cards;
}

HeroStoryboard::HeroStoryboard(QWidget* parent) : QWidget(parent) {
    // The widget only illustrates, so clicks go to whatever lies beneath it. Each animator starts
    // at 0, so no card is drawn before the entrance, and each frame repaints the whole widget.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    for (std::size_t i = 0; i < cards().size(); ++i) {
        appear_.push_back(std::make_unique<Animator>(0.0));
        appear_.back()->setOnFrame([this] { update(); });
    }
}

HeroStoryboard::~HeroStoryboard() {
    for (const Clock::TimerId id : delays_) Clock::animation().cancel(id);
}

void HeroStoryboard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The entrance runs once per widget. Later show events leave the cards where they already are.
    if (entered_) return;
    entered_ = true;
    const int count = int(cards().size());
    if (reducedMotion()) {
        shown_ = count;
        for (const auto& appear : appear_) appear->jumpTo(1.0);
        return;
    }
    // k starts at 1, so even the first card waits one stagger. Cards begin at 120, 240, 360 and
    // 480 ms.
    for (int k = 1; k <= count; ++k) {
        delays_.push_back(Clock::animation().schedule(k * staggerMs, [this, k] {
            shown_ = k;
            appear_[std::size_t(k - 1)]->animateTo(1.0, Animation::spring(0.4, 0.8));
        }));
    }
}

QRectF HeroStoryboard::restingRect(int position) const {
    const QSizeF card = cardSize();
    const int count = int(cards().size());
    // The row is centred. Total width is 4 × 112 + 3 × 10 = 478, so card i's left edge is centre.x
    // − 239 + i × 122, and each card is centred vertically.
    const qreal total = count * card.width() + (count - 1) * kBoardSpacing;
    const QPointF centre = QRectF(rect()).center();
    return {centre.x() - total / 2 + position * (card.width() + kBoardSpacing), centre.y() - card.height() / 2, card.width(),
            card.height()};
}

QRectF HeroStoryboard::cardRect(int position) const {
    const qreal amount = appear_[std::size_t(position)]->value();
    // At 0 the card sits rise (10 px) below rest and at 1 exactly at rest. Unlike cardOpacity,
    // this uses the value unclamped.
    return restingRect(position).translated(0, rise * (1.0 - amount));
}

qreal HeroStoryboard::cardOpacity(int position) const {
    return std::clamp(appear_[std::size_t(position)]->value(), 0.0, 1.0);
}

void HeroStoryboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    painter.save();
    // The 520×112 band is centred by moving the origin to its top-left. The state is restored
    // before the cards, so their rectangles stay in widget coordinates.
    painter.translate(centre - QPointF(kBand.width() / 2, kBand.height() / 2));
    FilmBand::paint(painter, kBand, FilmBand::Holes{7, 4.5, 14, 12});
    painter.restore();
    for (int i = 0; i < int(cards().size()); ++i) paintCard(painter, i);
}

void HeroStoryboard::paintCard(QPainter& painter, int position) const {
    const qreal opacity = cardOpacity(position);
    // Cards whose entrance has not begun are skipped entirely.
    if (opacity <= 0.0) return;
    const Card& card = cards()[std::size_t(position)];
    const QRectF box = cardRect(position);
    painter.save();
    painter.setOpacity(opacity);
    DarkCard::paintFill(painter, box, 6);

    const QRectF thumb(box.left() + kBoardPadding, box.top() + kBoardPadding, kThumb.width(), kThumb.height());
    // This inner save keeps the rounded clip to the miniature, the close-up frame and the badge.
    // The caption and border below lie outside the thumb and are drawn unclipped.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(thumb, 3, 3);
    painter.setClipPath(clip);
    MiniApp::paint(painter, thumb);
    if (card.zoomed) {
        const QPointF offset = position == 1 ? QPointF(50, 6) : QPointF(22, 20);
        const QRectF closeUp(thumb.topLeft() + offset, kThumbCloseUp);
        painter.setPen(QPen(Ink::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        // The rectangle is inset by half the 1.5 pen width, so the stroke stays inside the 48×27
        // close-up box.
        painter.drawRect(closeUp.adjusted(0.75, 0.75, -0.75, -0.75));
    }
    // Positions are shown from 1 with two digits: position 0 reads "01".
    const QString number = QString::asprintf("%02d", position + 1);
    const QFontMetricsF badgeMetrics(badgeFont());
    const QRectF badge(thumb.left() + 3, thumb.top() + 3, badgeMetrics.horizontalAdvance(number) + 6,
                       badgeMetrics.height());
    QPainterPath badgePath;
    badgePath.addRoundedRect(badge, 2, 2);
    painter.fillPath(badgePath, QColor::fromRgbF(0, 0, 0, 0.6f));
    painter.setFont(badgeFont());
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter, number);
    painter.restore();

    painter.setFont(captionFont());
    painter.setPen(Ink::text());
    const QRectF caption(thumb.left(), thumb.bottom() + kCaptionGap, thumb.width(),
                         QFontMetricsF(captionFont()).height());
    painter.drawText(caption, Qt::AlignLeading | Qt::AlignVCenter, card.caption);

    // The border is drawn last, over the fill and contents. The second card is drawn as the
    // selected one.
    DarkCard::paintBorder(painter, box, position == 1 ? DarkCard::Selection::selected : DarkCard::Selection::plain, 6);
    painter.restore();
}

}  // namespace lumivid
