/*
 * A horizontal slider whose value the caller owns: setValue stores, repaints and emits
 * valueChanged only on a real change, while mouse and key input go through edit, which clamps to
 * the range first. Geometry is never stored but derived on each call: the header's height comes
 * from the taller of the two fonts, the slider row sits rowGap below it, the track is inset by
 * half a knob at each end, and the knob sits at the value's fraction of the range. dragging_ ties
 * a press on the slider row to the moves and the release that follow it.
 */
#include "app/theme/value_slider.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/typo.h"

namespace lumivid {

namespace {

constexpr qreal kValueSize = 11.5;
constexpr qreal kSliderHeight = 16.0;
constexpr qreal kTrackHeight = 4.0;
constexpr qreal kKnobDiameter = 12.0;

QFont valueFont() { return Fonts::font(FontDesign::mono, kValueSize, QFont::Medium); }

}  // namespace

ValueSlider::ValueSlider(const QString& label, double minimum, double maximum, QWidget* parent)
    : QWidget(parent),
      label_(label),
      minimum_(std::min(minimum, maximum)),
      maximum_(std::max(minimum, maximum)),
      value_(minimum_),
      format_(&ValueSlider::defaultFormat) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// No decimals, so 0.6 shows as "1" and 12.3 as "12".
QString ValueSlider::defaultFormat(double value) { return QString::asprintf("%.0f", value); }

void ValueSlider::setFormat(Format format) {
    // An empty function falls back to defaultFormat, so shownValue can always call format_.
    format_ = format ? std::move(format) : Format(&ValueSlider::defaultFormat);
    update();
}

void ValueSlider::setValue(double value) {
    // Exact comparison: an equal value neither repaints nor emits, so a caller that answers
    // valueChanged with setValue stops after one round.
    if (value == value_) {
        return;
    }
    value_ = value;
    update();
    emit valueChanged(value_);
}

qreal ValueSlider::headerHeight() const {
    return std::ceil(std::max(QFontMetricsF(Typo::body()).height(), QFontMetricsF(valueFont()).height()));
}

QRectF ValueSlider::sliderRow() const { return {0, headerHeight() + rowGap, qreal(width()), kSliderHeight}; }

QRectF ValueSlider::trackRect() const {
    const QRectF row = sliderRow();
    // Insetting the track by half a knob keeps the whole knob inside the widget at either end: a
    // width of 200 gives a track from 6 to 194.
    return {row.left() + kKnobDiameter / 2, row.center().y() - kTrackHeight / 2, row.width() - kKnobDiameter,
            kTrackHeight};
}

QRectF ValueSlider::knobRect() const {
    const QRectF track = trackRect();
    const double span = maximum_ - minimum_;
    // A value outside the range keeps the knob at the nearer end; the value itself is the
    // caller's and stays as it is.
    const double fraction = span > 0.0 ? std::clamp((value_ - minimum_) / span, 0.0, 1.0) : 0.0;
    const qreal x = track.left() + track.width() * fraction;
    return {x - kKnobDiameter / 2, track.center().y() - kKnobDiameter / 2, kKnobDiameter, kKnobDiameter};
}

double ValueSlider::valueAt(qreal x) const {
    const QRectF track = trackRect();
    // Clamped, so a drag past either end pins the value to that end; a track of no width maps
    // every x to the minimum. With the track at 6 and 188 wide, x = 100 gives 94 / 188 = 0.5, the
    // middle of the range.
    const double fraction = track.width() > 0 ? std::clamp((x - track.left()) / track.width(), 0.0, 1.0) : 0.0;
    return minimum_ + (maximum_ - minimum_) * fraction;
}

// Only user input passes through here; setValue itself accepts any value, even one outside the
// range.
void ValueSlider::edit(double value) { setValue(std::clamp(value, minimum_, maximum_)); }

QSize ValueSlider::sizeHint() const {
    const qreal labelWidth = QFontMetricsF(Typo::body()).horizontalAdvance(label_);
    const qreal valueWidth = QFontMetricsF(valueFont()).horizontalAdvance(shownValue());
    // At least 160 wide; otherwise the label, an 8 px gap and the formatted value side by side.
    return {int(std::ceil(std::max<qreal>(160.0, labelWidth + 8.0 + valueWidth))),
            int(std::ceil(headerHeight() + rowGap + kSliderHeight))};
}

QSize ValueSlider::minimumSizeHint() const { return {80, sizeHint().height()}; }

void ValueSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isEnabled()) {
        painter.setOpacity(0.4);
    }
    const QRectF header(0, 0, width(), headerHeight());
    painter.setFont(Typo::body());
    painter.setPen(Ink::text2());
    painter.drawText(header, Qt::AlignLeft | Qt::AlignVCenter, label_);
    painter.setFont(valueFont());
    painter.drawText(header, Qt::AlignRight | Qt::AlignVCenter, shownValue());

    const QRectF track = trackRect();
    const QRectF knob = knobRect();
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, kTrackHeight / 2, kTrackHeight / 2);
    painter.fillPath(trackPath, Ink::hairlineStrong());
    QPainterPath filled;
    // The accent fill runs from the track's left end to the knob's centre, so it covers exactly
    // the value's fraction.
    filled.addRoundedRect(QRectF(track.left(), track.top(), knob.center().x() - track.left(), track.height()),
                          kTrackHeight / 2, kTrackHeight / 2);
    painter.fillPath(filled, Ink::accent());

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 70));
    // A dark circle, half a pixel larger and lower than the knob, drawn first as the knob's
    // shadow.
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knob);
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Ink::accent(), 1.5));
        painter.drawEllipse(knob.adjusted(-2, -2, 2, 2));
    }
}

void ValueSlider::mousePressEvent(QMouseEvent* event) {
    // Only left presses within 4 px above or below the slider row start a drag; presses on the
    // header pass on to QWidget.
    if (event->button() != Qt::LeftButton || !sliderRow().adjusted(0, -4, 0, 4).contains(event->position())) {
        QWidget::mousePressEvent(event);
        return;
    }
    dragging_ = true;
    edit(valueAt(event->position().x()));
    event->accept();
}

void ValueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_) {
        edit(valueAt(event->position().x()));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void ValueSlider::mouseReleaseEvent(QMouseEvent* event) {
    // A release of any other button, or with no drag under way, is passed on.
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ValueSlider::keyPressEvent(QKeyEvent* event) {
    // One arrow step is a hundredth of the range and a page step ten of them: for 0 to 200 that is
    // 2 and 20. Results past either end are clamped by edit.
    const double step = (maximum_ - minimum_) / 100.0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Down: edit(value_ - step); break;
        case Qt::Key_Right:
        case Qt::Key_Up: edit(value_ + step); break;
        case Qt::Key_PageDown: edit(value_ - 10 * step); break;
        case Qt::Key_PageUp: edit(value_ + 10 * step); break;
        case Qt::Key_Home: edit(minimum_); break;
        case Qt::Key_End: edit(maximum_); break;
        default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

}  // namespace lumivid
