/*
 * A popup picker keeps a colour as hue, saturation and value, and a well button shows a colour and
 * opens that picker, placed by PopupPlacement with a small gap. A left press on the field or the
 * hue strip chooses a part, emits editBegan and picks; moves keep picking while that part is held,
 * and a release or hiding emits editEnded. The well forwards the picker's three signals as its own
 * and takes on each edited colour.
 */
#include "app/theme/panel_colour_well.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/theme/ink.h"
#include "app/theme/menu_look.h"
#include "app/theme/popup_placement.h"

namespace lumivid {

namespace {

// The picker's layout in pixels: the field sits kPadding in from the top left, the hue strip sits
// kGap under it, and kPadding surrounds both. That gives 2*12+188 = 212 wide and 2*12+120+10+12 =
// 166 tall.
constexpr qreal kPadding = 12.0;
constexpr qreal kFieldWidth = 188.0;
constexpr qreal kFieldHeight = 120.0;
constexpr qreal kHueHeight = 12.0;
constexpr qreal kGap = 10.0;
constexpr qreal kRadius = 4.0;
constexpr qreal kKnob = 12.0;
constexpr int kPickerGap = 4;

// The well's plate size and corner radius, and how far the swatch sits inside the plate.
constexpr qreal kWellWidth = 40.0;
constexpr qreal kWellHeight = 28.0;
constexpr qreal kWellRadius = 6.0;
constexpr qreal kWellInset = 4.0;

}  // namespace

// Frameless as well: it draws its own panel, and a frame would put it beside where it was placed.
PanelColourPicker::PanelColourPicker(const QColor& colour, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    // A translucent background lets the rounded panel's corners show what lies behind.
    // Delete-on-close means every opening builds a new picker.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    const QColor hsv = colour.toHsv();
    // Qt reports hue -1 for a grey, so it is taken as 0 rather than a position off the strip.
    hue_ = std::max<qreal>(0.0, hsv.hsvHueF());
    saturation_ = hsv.hsvSaturationF();
    value_ = hsv.valueF();
    resize(sizeHint());
}

QColor PanelColourPicker::colour() const {
    // The result is converted to RGB, so the signals and the well carry an RGB colour.
    return QColor::fromHsvF(float(std::clamp<qreal>(hue_, 0.0, 1.0)), float(saturation_), float(value_)).toRgb();
}

QRectF PanelColourPicker::fieldRect() const { return {kPadding, kPadding, kFieldWidth, kFieldHeight}; }

QRectF PanelColourPicker::hueRect() const {
    return {kPadding, fieldRect().bottom() + kGap, kFieldWidth, kHueHeight};
}

QSize PanelColourPicker::sizeHint() const {
    return {int(2 * kPadding + kFieldWidth), int(2 * kPadding + kFieldHeight + kGap + kHueHeight)};
}

void PanelColourPicker::pick(QPointF at) {
    if (dragging_ == Part::field) {
        const QRectF field = fieldRect();
        // The field's x gives saturation from left to right and its y gives value from top to
        // bottom, clamped so a drag outside stops at the edge. Example: 47 in on a 188-wide field
        // gives saturation 0.25, and 30 down on 120 gives value 0.75.
        saturation_ = std::clamp((at.x() - field.left()) / field.width(), 0.0, 1.0);
        value_ = 1.0 - std::clamp((at.y() - field.top()) / field.height(), 0.0, 1.0);
    } else if (dragging_ == Part::hue) {
        const QRectF strip = hueRect();
        // Just short of 1, which would wrap back to red at the strip's end.
        hue_ = std::clamp((at.x() - strip.left()) / strip.width(), 0.0, 0.9999);
    } else {
        // With no part held, a move changes nothing and emits nothing.
        return;
    }
    update();
    emit edited(colour());
}

void PanelColourPicker::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Each hit area reaches a few pixels past its part, further vertically for the thin strip, so
    // a press near an edge still catches it. The field is tested first.
    if (event->button() == Qt::LeftButton && fieldRect().adjusted(-4, -4, 4, 4).contains(at)) {
        dragging_ = Part::field;
    } else if (event->button() == Qt::LeftButton && hueRect().adjusted(-4, -6, 4, 6).contains(at)) {
        dragging_ = Part::hue;
    } else {
        // A press outside the panel closes the popup, as a popup does.
        QWidget::mousePressEvent(event);
        return;
    }
    // editBegan comes before the first edited, so the press itself already reports a colour.
    emit editBegan();
    pick(at);
}

void PanelColourPicker::mouseMoveEvent(QMouseEvent* event) { pick(event->position()); }

void PanelColourPicker::mouseReleaseEvent(QMouseEvent* event) {
    // A release with another button, or with no part held, emits nothing, which keeps each
    // editEnded paired with an editBegan.
    if (dragging_ == Part::none || event->button() != Qt::LeftButton) return;
    dragging_ = Part::none;
    emit editEnded();
}

void PanelColourPicker::hideEvent(QHideEvent* event) {
    // Closed mid-drag (Escape, or the window going away) it never sees the release; the edit
    // ends here, so what was picked so far is still one step to undo.
    if (dragging_ != Part::none) {
        dragging_ = Part::none;
        emit editEnded();
    }
    QWidget::hideEvent(event);
}

void PanelColourPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    MenuLook::paintPanel(painter, QRectF(rect()));

    const QRectF field = fieldRect();
    QPainterPath fieldShape;
    fieldShape.addRoundedRect(field, kRadius, kRadius);
    QLinearGradient across(field.topLeft(), field.topRight());
    across.setColorAt(0.0, Qt::white);
    // Two layers make the field: white to the full hue across, then transparent to black
    // downwards. Together they give saturation rising to the right and value falling downwards.
    across.setColorAt(1.0, QColor::fromHsvF(float(hue_), 1.0f, 1.0f));
    painter.fillPath(fieldShape, across);
    QLinearGradient down(field.topLeft(), field.bottomLeft());
    down.setColorAt(0.0, Qt::transparent);
    down.setColorAt(1.0, Qt::black);
    painter.fillPath(fieldShape, down);

    const QRectF strip = hueRect();
    QLinearGradient hues(strip.topLeft(), strip.topRight());
    // There are seven stops at sixths, and the last one uses step % 6, so the strip ends on hue 0,
    // the same red it starts with.
    for (int step = 0; step <= 6; ++step) hues.setColorAt(step / 6.0, QColor::fromHsvF(float(step % 6) / 6.0f, 1, 1));
    QPainterPath stripShape;
    stripShape.addRoundedRect(strip, kHueHeight / 2, kHueHeight / 2);
    painter.fillPath(stripShape, hues);

    const auto knob = [&painter](QPointF centre, const QColor& fill) {
        const QRectF ring(centre.x() - kKnob / 2, centre.y() - kKnob / 2, kKnob, kKnob);
        painter.setBrush(fill);
        painter.setPen(QPen(Qt::white, 2.0));
        painter.drawEllipse(ring);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, 90), 1.0));
        painter.drawEllipse(ring.adjusted(-1, -1, 1, 1));
    };
    // The field knob sits where pick puts this saturation and value and is filled with the colour;
    // the hue knob is filled with the pure hue.
    knob({field.left() + saturation_ * field.width(), field.top() + (1.0 - value_) * field.height()}, colour());
    knob({strip.left() + hue_ * strip.width(), strip.center().y()}, QColor::fromHsvF(float(hue_), 1, 1));
}

PanelColourWell::PanelColourWell(QWidget* parent) : QAbstractButton(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, &PanelColourWell::openPicker);
}

void PanelColourWell::setColour(const QColor& colour) {
    if (colour == colour_) return;
    colour_ = colour;
    update();
}

void PanelColourWell::openPicker() {
    // Only one picker is open at a time: an open one is closed, and being delete-on-close it goes
    // away, after which the QPointer reads null.
    if (picker_) picker_->close();
    auto* picker = new PanelColourPicker(colour_, this);
    connect(picker, &PanelColourPicker::editBegan, this, &PanelColourWell::editBegan);
    // Each edited colour is shown in the well and then passed on; setColour skips the repaint when
    // the colour is unchanged.
    connect(picker, &PanelColourPicker::edited, this, [this](const QColor& colour) {
        setColour(colour);
        emit edited(colour);
    });
    connect(picker, &PanelColourPicker::editEnded, this, &PanelColourWell::editEnded);
    picker_ = picker;
    // The constructor already resized the picker, so placement can use its size before it is
    // shown.
    picker->move(PopupPlacement::topLeftFor(picker->size(), this, kPickerGap));
    picker->show();
}

QSize PanelColourWell::sizeHint() const { return {int(kWellWidth), int(kWellHeight)}; }

void PanelColourWell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF plate = QRectF(rect());
    QPainterPath plateShape;
    plateShape.addRoundedRect(plate, kWellRadius, kWellRadius);
    // The plate takes the hover shade while the button is held down.
    painter.fillPath(plateShape, isDown() ? Ink::raisedHover() : Ink::raised());
    painter.setPen(QPen(Ink::hairline(), 1.0));
    // A half-pixel inset puts the 1-pixel outline on whole pixels.
    painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), kWellRadius - 0.5, kWellRadius - 0.5);
    const QRectF swatch = plate.adjusted(kWellInset, kWellInset, -kWellInset, -kWellInset);
    QPainterPath swatchShape;
    // The swatch's radius is the plate's less half the inset (6 - 2 = 4), so the two corners curve
    // alike.
    swatchShape.addRoundedRect(swatch, kWellRadius - kWellInset / 2, kWellRadius - kWellInset / 2);
    painter.fillPath(swatchShape, colour_);
    painter.setPen(QPen(Ink::hairlineStrong(), 1.0));
    painter.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), kWellRadius - kWellInset / 2 - 0.5,
                            kWellRadius - kWellInset / 2 - 0.5);
}

}  // namespace lumivid
