/*
 * Draws a segmented picker as one row widget with a child button per option. The row paints the
 * trough and the sliding pill; each Chip paints only its text. chipRect() is the single source of
 * geometry: chip placement, pill targets, text position and focus outlines all derive from it, so
 * the row's width decides them all. A click only emits picked(); setSelectedIndex() animates chip
 * text and the pill, while setOptions() and resizes snap the pill into place.
 */
#include "app/theme/chip_row.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/polish/motion.h"
#include "app/theme/colour_mix.h"
#include "app/theme/focus_ring.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/optional_anchor.h"

namespace lumivid {

namespace {

constexpr qreal kLabelSize = 11.0;
// Room a chip's text wants on either side when the row is laid out at its natural width.
constexpr qreal kNaturalSidePadding = 8.0;

QFont chipFont(QFont::Weight weight) { return Fonts::font(FontDesign::mono, kLabelSize, weight); }

}  // namespace

// One chip: draws only its text; the row draws the trough and the pill beneath.
class ChipRow::Chip final : public QAbstractButton, public FocusOutline {
public:
    // The clicked connection uses the row as context, so it ends with the row; each frame of the
    // selection animator repaints the chip.
    Chip(ChipRow* row, int index, const QString& label) : QAbstractButton(row), row_(row), index_(index) {
        setText(label);
        setFocusPolicy(Qt::TabFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        selected_.setOnFrame([this] { update(); });
        connect(this, &QAbstractButton::clicked, row, [this] { emit row_->picked(index_); });
    }

    void setSelected(bool selected) { selected_.animateTo(selected ? 1.0 : 0.0, Motion::snappy()); }
    // Used when chips are rebuilt, so a new chip shows its state at once instead of fading in.
    void jumpSelected(bool selected) { selected_.jumpTo(selected ? 1.0 : 0.0); }
    // The ring lies in the gaps between the chips and the trough's padding, hugging the chip's
    // share where its pill would be.
    Shape focusOutline() const override {
        // chipRect() is in row coordinates; subtracting the chip's position makes it local. The
        // radius shrinks with the inset and never goes below zero.
        const QRectF exact = row_->chipRect(index_).translated(-QPointF(pos()));
        const qreal in = FocusRing::gap;
        return {exact.adjusted(in, in, -in, -in), std::max<qreal>(0.0, pillRadius - in)};
    }
    qreal naturalWidth() const {
        // Measured in the heavier weight a selected chip uses, so the hint fits either state.
        return QFontMetricsF(chipFont(QFont::DemiBold)).horizontalAdvance(text()) + 2 * kNaturalSidePadding;
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal amount = selected_.value();
        // The weight switches at the halfway point while the colour blends smoothly from secondary
        // text to white.
        painter.setFont(chipFont(amount >= 0.5 ? QFont::DemiBold : QFont::Medium));
        painter.setPen(mix(Ink::text2(), Qt::white, amount));
        // Draw at the chip's exact (fractional) place so the text centres on the share.
        const QRectF exact = row_->chipRect(index_).translated(-QPointF(pos()));
        painter.drawText(exact, Qt::AlignCenter, text());
    }

private:
    ChipRow* row_ = nullptr;
    int index_ = 0;
    Animator selected_{0.0};
};

ChipRow::ChipRow(QWidget* parent) : QWidget(parent), tint_(Ink::accent()) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto repaint = [this] { update(); };
    pillLeft_.setOnFrame(repaint);
    pillWidth_.setOnFrame(repaint);
    pillShown_.setOnFrame(repaint);
}

// Old chips are deleted and rebuilt; a selection still in range survives (selected 3 with two new
// labels is cleared).
void ChipRow::setOptions(const QStringList& labels, const QStringList& anchors) {
    for (Chip* chip : chips_) {
        delete chip;
    }
    chips_.clear();
    for (int i = 0; i < labels.size(); ++i) {
        auto* chip = new Chip(this, i, labels[i]);
        const QString anchor = anchors.value(i);
        // An empty anchor name becomes no anchor at all.
        OptionalAnchor{anchor.isEmpty() ? std::nullopt : std::optional<QString>(anchor)}.apply(chip);
        chip->jumpSelected(isSelected(i));
        chip->setVisible(true);
        chips_.push_back(chip);
    }
    if (selected_ && (*selected_ < 0 || *selected_ >= count())) {
        selected_.reset();
    }
    layoutChips();
    // The size hint depends on the chips, so the layout must ask again.
    updateGeometry();
    // The pill jumps to the new layout; it slides only when the selection changes.
    const QRectF target = selected_ ? chipRect(*selected_) : QRectF();
    pillLeft_.jumpTo(target.left());
    pillWidth_.jumpTo(target.width());
    pillShown_.jumpTo(selected_ ? 1.0 : 0.0);
}

QString ChipRow::label(int index) const {
    return index >= 0 && index < count() ? chips_[std::size_t(index)]->text() : QString();
}

void ChipRow::setSelectedIndex(std::optional<int> index) {
    // Out-of-range indices become no selection, and an unchanged selection returns before any
    // animation or repaint.
    if (index && (*index < 0 || *index >= count())) {
        index.reset();
    }
    if (index == selected_) {
        return;
    }
    const std::optional<int> previous = selected_;
    selected_ = index;
    for (int i = 0; i < count(); ++i) {
        chips_[std::size_t(i)]->setSelected(isSelected(i));
    }
    if (selected_) {
        const QRectF target = chipRect(*selected_);
        if (!previous) {
            // A pill that was not showing appears in place rather than flying in.
            pillLeft_.jumpTo(target.left());
            pillWidth_.jumpTo(target.width());
        } else {
            pillLeft_.animateTo(target.left(), Motion::snappy());
            pillWidth_.animateTo(target.width(), Motion::snappy());
        }
        pillShown_.animateTo(1.0, Motion::snappy());
    } else {
        pillShown_.animateTo(0.0, Motion::snappy());
    }
    update();
}

void ChipRow::setTint(const QColor& tint) {
    tint_ = tint;
    update();
}

QRectF ChipRow::chipRect(int index) const {
    const int n = count();
    if (n == 0 || index < 0 || index >= n) {
        return {};
    }
    // Each chip gets an equal share of the inner width after the gaps; width 200 with 3 chips
    // gives (200 - 4 - 4) / 3 = 64, so chip 1 starts at 2 + 66 = 68. A row too narrow clamps
    // shares to zero.
    const qreal share = std::max<qreal>(0.0, (width() - 2 * padding - gap * (n - 1)) / n);
    return {padding + index * (share + gap), padding, share, chipHeight};
}

QWidget* ChipRow::chip(int index) const { return index >= 0 && index < count() ? chips_[std::size_t(index)] : nullptr; }

QRectF ChipRow::pillRect() const {
    // The pill stays reported while it fades out; paintEvent scales its opacity by the same value.
    if (pillShown_.value() <= 0.0) {
        return {};
    }
    return {pillLeft_.value(), padding, pillWidth_.value(), chipHeight};
}

void ChipRow::layoutChips() {
    for (int i = 0; i < count(); ++i) {
        const QRectF exact = chipRect(i);
        // Left and right edges are rounded separately, so neighbouring chips meet without gaps or
        // overlaps from fractional shares.
        const int left = int(std::round(exact.left()));
        const int right = int(std::round(exact.right()));
        chips_[std::size_t(i)]->setGeometry(left, int(exact.top()), right - left, int(chipHeight));
    }
}

void ChipRow::resizeEvent(QResizeEvent* event) {
    layoutChips();
    // A resize moves the pill straight to the new place rather than sliding it.
    if (selected_) {
        const QRectF target = chipRect(*selected_);
        pillLeft_.jumpTo(target.left());
        pillWidth_.jumpTo(target.width());
    }
    QWidget::resizeEvent(event);
}

QSize ChipRow::sizeHint() const {
    qreal widest = 0.0;
    for (const Chip* chip : chips_) {
        widest = std::max(widest, chip->naturalWidth());
    }
    const int n = count();
    // Every chip takes an equal share, so the natural width gives each one the widest chip's
    // width.
    const qreal width = 2 * padding + n * widest + gap * std::max(0, n - 1);
    return {int(std::ceil(width)), int(chipHeight + 2 * padding)};
}

// At least 16 pixels a chip, plus the padding.
QSize ChipRow::minimumSizeHint() const { return {int(2 * padding + count() * 16), int(chipHeight + 2 * padding)}; }

void ChipRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The trough is always chipHeight plus padding tall (28), whatever the widget's height.
    const QRectF trough(0, 0, width(), chipHeight + 2 * padding);
    QPainterPath troughPath;
    troughPath.addRoundedRect(trough, troughRadius, troughRadius);
    QColor troughFill = Ink::canvas();
    troughFill.setAlphaF(0.6f);
    painter.fillPath(troughPath, troughFill);

    const QRectF pill = pillRect();
    if (!pill.isEmpty()) {
        QPainterPath pillPath;
        pillPath.addRoundedRect(pill, pillRadius, pillRadius);
        QColor fill = tint_;
        // Opacity is the pill's full opacity times how far it has shown, kept within 0 to 1.
        fill.setAlphaF(float(pillOpacity * std::clamp(pillShown_.value(), 0.0, 1.0)));
        painter.fillPath(pillPath, fill);
    }

    QPainterPath edge;
    // The edge is drawn last, over the pill, and inset half a pixel so the one-pixel stroke lands
    // on whole pixels.
    edge.addRoundedRect(trough.adjusted(0.5, 0.5, -0.5, -0.5), troughRadius - 0.5, troughRadius - 0.5);
    painter.strokePath(edge, QPen(Ink::hairline(), 1.0));
}

}  // namespace lumivid
