/*
 * Paints an illustration of screen recording: a violet dithered glow, a miniature window with
 * three dots, a dashed selection over it, and a status chip reading REC or ALLOWED. The chip's
 * light is a child TallyLight widget laid over the chip, not painted. placeLight moves it whenever
 * the chip can move, because the chip is centred and its width depends on its text. setAllowed
 * switches the light's state, the chip text, the light's place and the painting together.
 */
#include "app/library/permission_hero.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/theme/dithered_glow.h"
#include "app/theme/colour_mix.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/tally_light.h"
#include "core/common/ci_color.h"

namespace lumivid {

namespace {

// Sizes and offsets in pixels, measured from the widget's centre; the chip sits up and to the
// right of the window.
constexpr QSizeF kWindow{220, 124};
constexpr QSizeF kSelection{130, 70};
constexpr QPointF kSelectionOffset{10, 8};
constexpr QPointF kChipOffset{84, -66};
constexpr qreal kChipHeight = 20;
constexpr qreal kChipPadding = 8;
constexpr qreal kLight = 8;
constexpr qreal kChipSpacing = 6;

QFont chipFont() {
    QFont font = Fonts::font(FontDesign::mono, 9.5, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.4);
    return font;
}

}  // namespace

PermissionHero::PermissionHero(bool allowed, QWidget* parent) : QWidget(parent), allowed_(allowed) {
    setMinimumHeight(170);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    light_ = new TallyLight(kLight, this);
    light_->setOn(allowed_);
}

void PermissionHero::setAllowed(bool allowed) {
    // An unchanged state returns early, so nothing is placed or repainted again.
    if (allowed_ == allowed) {
        return;
    }
    allowed_ = allowed;
    light_->setOn(allowed);
    placeLight();
    update();
}

QString PermissionHero::chipText() const { return allowed_ ? QStringLiteral("ALLOWED") : QStringLiteral("REC"); }

// Width = padding + light + spacing + text + padding, centred on the widget's centre plus
// kChipOffset. For example, at 400×170 the centre (200, 85) moves to (284, 19), and with a height
// of 20 the chip's top is at 9.
QRectF PermissionHero::chipRect() const {
    const qreal textWidth = QFontMetricsF(chipFont()).horizontalAdvance(chipText());
    const qreal width = kChipPadding + kLight + kChipSpacing + textWidth + kChipPadding;
    const QPointF centre = QRectF(rect()).center() + kChipOffset;
    return QRectF(centre.x() - width / 2, centre.y() - kChipHeight / 2, width, kChipHeight);
}

void PermissionHero::placeLight() {
    const QRectF chip = chipRect();
    const QSize hint = light_->sizeHint();
    // The light is centred in the slot kept for it at the chip's left, and its geometry is rounded
    // to whole pixels.
    const QPointF centre(chip.left() + kChipPadding + kLight / 2, chip.center().y());
    light_->setGeometry(QRect(int(std::round(centre.x() - hint.width() / 2.0)),
                              int(std::round(centre.y() - hint.height() / 2.0)), hint.width(), hint.height()));
}

void PermissionHero::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The chip follows the widget's centre, so each resize has to move the light widget with it.
    placeLight();
}

void PermissionHero::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const QRectF area(rect());
    // The clip keeps the glow and the chip inside the widget's own rectangle.
    painter.setClipRect(area);
    QColor violet = Ink::violet();
    violet.setAlphaF(0.3f);
    // The glow's centre is given relative to the area's top-left, here its middle, with radius
    // 260.
    glow_.paint(painter, area, {Ink::canvas(), violet, area.center() - area.topLeft(), 260});

    // The miniature window with its three dots.
    const QRectF window(area.center() - QPointF(kWindow.width() / 2, kWindow.height() / 2), kWindow);
    QPainterPath windowShape;
    windowShape.addRoundedRect(window, 8, 8);
    painter.fillPath(windowShape, ciColor("#1D1A28", 1.0));
    for (int i = 0; i < 3; ++i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(Qt::white, 0.18));
        // Three 6-pixel dots, 10 apart, inset 8 from the window's top-left corner.
        painter.drawEllipse(QRectF(window.left() + 8 + i * 10, window.top() + 8, 6, 6));
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Ink::hairlineStrong(), 1));
    // The half-pixel inset puts the 1-pixel line on pixel centres inside the filled shape, and the
    // radius shrinks by the same 0.5.
    painter.drawRoundedRect(window.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);

    // The dashed selection over it.
    const QRectF selection(area.center() + kSelectionOffset - QPointF(kSelection.width() / 2, kSelection.height() / 2),
                           kSelection);
    QPen dashed(withAlpha(Qt::white, 0.85), 1.5);
    // Qt measures dash patterns in pen widths, so dividing by the 1.5 width gives 5-pixel dashes
    // and 4-pixel gaps.
    dashed.setDashPattern({5 / 1.5, 4 / 1.5});
    painter.setPen(dashed);
    painter.drawRoundedRect(selection.adjusted(0.75, 0.75, -0.75, -0.75), 2.25, 2.25);

    // The status chip; its light is the live tally light laid over it.
    const QRectF chip = chipRect();
    QPainterPath capsule;
    capsule.addRoundedRect(chip, kChipHeight / 2, kChipHeight / 2);
    painter.fillPath(capsule, Ink::panel());
    painter.setPen(QPen(Ink::hairlineStrong(), 1));
    painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), kChipHeight / 2 - 0.5, kChipHeight / 2 - 0.5);
    painter.setFont(chipFont());
    painter.setPen(Ink::text());
    // The text starts after the slot kept for the light, the same sum chipRect uses, so the label
    // and the light widget never overlap.
    const qreal textLeft = chip.left() + kChipPadding + kLight + kChipSpacing;
    painter.drawText(QRectF(textLeft, chip.top(), chip.right() - textLeft, chip.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, chipText());

    // A 1-pixel hairline along the bottom edge separates the illustration from what follows.
    painter.fillRect(QRectF(area.left(), area.bottom() - 1, area.width(), 1), Ink::hairline());
}

}  // namespace lumivid
