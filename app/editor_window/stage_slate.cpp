/*
 * Draws the small tag in the stage's corner that names the shot under the playhead: its number,
 * its kind and, for shots that play faster or slower, its rate. setShot turns a shot into these
 * texts, skips calls that change nothing, and then either jumps or animates two values, the
 * plate's width and its opacity. The frame callbacks of those two values resize and repaint the
 * widget. sizeHint follows the width animation, and paintEvent draws the plate at that width,
 * clipping the texts to it while it grows or shrinks.
 */
#include "app/editor_window/stage_slate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/editor/shot_texts.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"

namespace lumivid {

namespace {

QFont numberFont() {
    QFont font = Fonts::font(FontDesign::mono, 10, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    return font;
}

QFont tagFont() { return Fonts::font(FontDesign::mono, 10, QFont::DemiBold); }

}  // namespace

StageSlate::Texts StageSlate::textsFor(const Shot& shot) {
    Texts texts;
    // Zero-padded to two digits: shot 7 reads SHOT 07, and shot 123 reads SHOT 123.
    texts.number = QStringLiteral("SHOT %1").arg(shot.number, 2, 10, QLatin1Char('0'));
    switch (shot.kind) {
        case Shot::Kind::cut: texts.kind = QStringLiteral("CUT"); break;
        case Shot::Kind::wide: texts.kind = QStringLiteral("WIDE"); break;
        case Shot::Kind::zoom: texts.kind = scaleText(shot.scale); break;
    }
    // A rate is shown only when it differs from 1.0, and never for a cut.
    if (shot.rate != 1.0 && shot.kind != Shot::Kind::cut) texts.speed = rateText(shot.rate) + QStringLiteral(" SPEED");
    return texts;
}

StageSlate::StageSlate(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to the preview beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    shown_.setOnFrame([this] { update(); });
    width_.setOnFrame([this] {
        updateGeometry();
        resize(sizeHint());
        update();
    });
    // Starts as an empty plate that is just its two side paddings wide.
    width_.jumpTo(2 * sidePadding);
    resize(sizeHint());
}

void StageSlate::setShot(const std::optional<Shot>& shot) {
    const std::optional<std::uint64_t> id = shot ? std::optional(shot->key) : std::nullopt;
    // Counting as the same shot needs an earlier call, which sets named_.
    const bool sameShot = named_ && id == shotId_;
    // The playhead moving inside one shot, sixty times a second while playing.
    if (sameShot && (!shot || (texts_ == textsFor(*shot) && kind_ == shot->kind))) return;
    if (shot) {
        // Inside one shot the tag only follows the shot's own changes, without moving.
        texts_ = textsFor(*shot);
        kind_ = shot->kind;
    }
    // With no shot the previous texts are kept, so the plate fades out at its old width and with
    // its old words.
    const qreal wanted = texts_ ? contentWidth(*texts_) + 2 * sidePadding : 2 * sidePadding;
    // A change within the same shot, or the first call, jumps straight to the new width and
    // opacity; a move to another shot animates both.
    if (sameShot || !named_) {
        width_.jumpTo(wanted);
        shown_.jumpTo(shot ? 1.0 : 0.0);
    } else {
        // Under reduced motion the plate uses the fade motion instead of the snappy one.
        const Animation& motion = reducedMotion() ? Motion::fade() : Motion::snappy();
        width_.animateTo(wanted, motion);
        shown_.animateTo(shot ? 1.0 : 0.0, motion);
    }
    named_ = true;
    shotId_ = id;
    updateGeometry();
    resize(sizeHint());
    update();
}

qreal StageSlate::contentWidth(const Texts& texts) const {
    qreal width = QFontMetricsF(numberFont()).horizontalAdvance(texts.number) + spacing +
                  QFontMetricsF(tagFont()).horizontalAdvance(texts.kind);
    // Matches paintEvent's layout: each text's advance with one spacing between neighbours, e.g.
    // 60 + spacing + 30 for a shot with no speed text.
    if (!texts.speed.isEmpty()) width += spacing + QFontMetricsF(tagFont()).horizontalAdvance(texts.speed);
    return width;
}

QColor StageSlate::kindColor() const {
    if (!kind_) return Ink::text3();
    switch (*kind_) {
        case Shot::Kind::cut: return Ink::cut();
        case Shot::Kind::zoom: return Ink::accent();
        case Shot::Kind::wide: return Ink::text3();
    }
    return Ink::text3();
}

// The width rounds up, so a plate 97.2 wide gets 98 pixels and its right edge is not cut off.
QSize StageSlate::sizeHint() const { return {int(std::ceil(width_.value())), int(plateHeight)}; }

void StageSlate::paintEvent(QPaintEvent*) {
    const qreal opacity = std::clamp(shown_.value(), 0.0, 1.0);
    // Nothing is drawn while the plate is fully faded out.
    if (opacity <= 0.0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    const QRectF plate(0, 0, width_.value(), plateHeight);
    QPainterPath shape;
    shape.addRoundedRect(plate, radius, radius);
    QColor fill = Ink::panel();
    fill.setAlphaF(float(fillOpacity));
    painter.fillPath(shape, fill);
    // The border lies inside the plate's edge.
    painter.setPen(QPen(Ink::hairline(), 1.0));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a pixel, with a radius half a pixel smaller, so the 1-pixel pen falls wholly
    // inside the plate.
    painter.drawRoundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);

    if (!texts_) return;
    // Clipped to the plate, so texts wider than a plate that is still widening are cut at its
    // rounded edge.
    painter.setClipPath(shape);
    qreal x = sidePadding;
    const auto draw = [&](const QString& text, const QFont& font, const QColor& color) {
        painter.setFont(font);
        painter.setPen(color);
        const qreal width = QFontMetricsF(font).horizontalAdvance(text);
        painter.drawText(QRectF(x, 0, width + 1, plateHeight), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Each text moves x on by its width plus the spacing, the same sum that contentWidth
        // measures.
        x += width + spacing;
    };
    draw(texts_->number, numberFont(), Ink::text2());
    draw(texts_->kind, tagFont(), kindColor());
    if (!texts_->speed.isEmpty()) draw(texts_->speed, tagFont(), Ink::speed());
}

}  // namespace lumivid
