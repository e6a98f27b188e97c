/*
 * Lays out and paints the end card: a tracked label over a rolling numeric length and, when the
 * finished video is shorter than the recording by more than savedThreshold, a third line painted
 * directly rather than held by a child widget. setLengths feeds both texts. A change in the third
 * line re-runs place() and asks for a repaint, because it changes sizeHint and so the column's
 * top. savedLine and linesRect measure from length_'s present geometry, so they give true
 * positions only after place() has run.
 */
#include "app/storyboard/tail_slate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/polish/motion.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/tracked_label.h"
#include "core/model/time_format.h"

namespace lumivid {

namespace {

// Inset on every side of the column, counted in the height hint as well as in each line's left
// edge.
constexpr int kPadding = 10;
constexpr int kLineGap = 4;
// Outline corner radius; the painted radius is half a pixel less to match the half-pixel inset of
// the stroke.
constexpr qreal kCorner = 9.0;

// One face for measuring and drawing the third line, so sizeHint, savedLine and paintEvent agree
// on its height.
QFont savedFont() { return Fonts::font(FontDesign::mono, 10, QFont::Medium); }

}  // namespace

TailSlate::TailSlate(QWidget* parent) : QWidget(parent) {
    label_ = new TrackedLabel(QStringLiteral("End"), Ink::text3(), this);
    length_ = new NumericText(QString(), this);
    length_->setFont(Fonts::font(FontDesign::mono, 13, QFont::DemiBold));
    length_->setColor(Ink::text());
    length_->setAnimation(Motion::snappy());
    // The first lengths show at once; only later changes roll.
    setFixedWidth(slateWidth);
}

void TailSlate::setLengths(double total, double recorded) {
    const QString text = QString::fromStdString(timecode(total));
    if (!total_) {
        length_->showText(text);
    } else if (text != length_->text()) {
        length_->setText(text, total < *total_ ? NumericText::Count::down : NumericText::Count::up);
    }
    total_ = total;
    // Recorded 60.0 and total 57.5 give 2.5, above 0.05, so a line appears; a recording equal to
    // or shorter than the total gives none.
    const double shorter = recorded - total;
    std::optional<QString> saved;
    if (shorter > savedThreshold) saved = QStringLiteral("\u2212") + QString::fromStdString(shortDuration(shorter));
    // Relayout only when the line appears, goes or changes words; the length's own roll needs no
    // relayout.
    if (saved != saved_) {
        saved_ = std::move(saved);
        place();
        update();
    }
}

QString TailSlate::lengthText() const { return length_->text(); }

QSize TailSlate::sizeHint() const {
    int height = 2 * kPadding + label_->sizeHint().height() + kLineGap + length_->sizeHint().height();
    if (saved_) height += kLineGap + int(std::ceil(QFontMetricsF(savedFont()).height()));
    return {slateWidth, height};
}

QRect TailSlate::linesRect() const {
    QRect lines = label_->geometry().united(length_->geometry());
    if (saved_) lines.setBottom(savedLine().bottom());
    return lines;
}

QRect TailSlate::savedLine() const {
    const QRect under = length_->geometry();
    const int lineHeight = int(std::ceil(QFontMetricsF(savedFont()).height()));
    // QRect's bottom is inclusive, so the line starts one pixel past the length's last row, then
    // the gap.
    return {kPadding, under.bottom() + 1 + kLineGap, width() - 2 * kPadding, lineHeight};
}

void TailSlate::resizeEvent(QResizeEvent*) { place(); }

void TailSlate::place() {
    // The column sits in the middle of whatever height the strip gives the slate.
    const int top = std::max(kPadding, (height() - sizeHint().height()) / 2 + kPadding);
    const QSize label = label_->sizeHint();
    label_->setGeometry(kPadding, top, label.width(), label.height());
    const QSize length = length_->sizeHint();
    // The length gets the whole inner width; the label keeps only its own hinted width.
    length_->setGeometry(kPadding, top + label.height() + kLineGap, width() - 2 * kPadding, length.height());
}

void TailSlate::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Ink::hairlineStrong(), 1.0);
    pen.setDashPattern({3.0, 3.0});
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Stroked inside the edge: the line's middle half a pixel in.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCorner - 0.5, kCorner - 0.5);
    if (saved_) {
        painter.setFont(savedFont());
        painter.setPen(Ink::text3());
        painter.drawText(savedLine(), Qt::AlignLeft | Qt::AlignVCenter, *saved_);
    }
}

}  // namespace lumivid
