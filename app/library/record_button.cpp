/*
 * Sizes and paints the Record button's own content: a white dot, the label and an optional
 * shortcut text, on top of the plate that the shared DarkButtonStyle paints. sizeHint and
 * paintEvent add up the same widths, so the content measured for the hint is the content drawn,
 * centred, in the button. setKeys asks for new geometry because the shortcut changes the width.
 */
#include "app/library/record_button.h"

#include <cmath>

#include <QPainter>

#include "app/theme/fonts.h"

namespace lumivid {

namespace {

constexpr qreal kDot = 8.0;
constexpr qreal kButtonGap = 8.0;

QFont keysFont() { return Fonts::font(FontDesign::mono, 10.5, QFont::Medium); }

}  // namespace

RecordButton::RecordButton(QWidget* parent)
    : DarkButton(QStringLiteral("Record"),
                 DarkButtonStyle{DarkButtonStyle::Kind::record, DarkButtonStyle::Size::regular}, parent) {}

void RecordButton::setKeys(const QString& keys) {
    // An unchanged text skips the relayout and the repaint.
    if (keys == keys_) return;
    keys_ = keys;
    updateGeometry();
    update();
}

QSize RecordButton::sizeHint() const {
    const DarkButtonStyle style = buttonStyle();
    // Empty keys add neither their width nor the gap before them.
    const qreal keysWidth = keys_.isEmpty() ? 0.0 : kButtonGap + QFontMetricsF(keysFont()).horizontalAdvance(keys_);
    const qreal content = kDot + kButtonGap + QFontMetricsF(style.font()).horizontalAdvance(text()) + keysWidth;
    // Example: a 40-pixel label and no keys give content of 8 + 8 + 40 = 56, plus twice the side
    // padding.
    return QSize(int(std::ceil(content + 2 * style.sidePadding())), int(std::ceil(style.height())));
}

void RecordButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const DarkButtonStyle style = buttonStyle();
    DarkButtonStyle::State state;
    state.hover = hoverAmount();
    state.press = pressAmount();
    state.enabled = isEnabled();
    // The plate from the shared style; the content is this button's own, scaled with it.
    style.paint(painter, QRectF(rect()), ButtonLabel{}, state);

    const QRectF area(rect());
    // The scale falls linearly from 1 at no press to pressedScale at a full press. The content is
    // scaled about the centre to match the plate.
    const qreal scale = 1.0 - (1.0 - DarkButtonStyle::pressedScale) * state.press;
    painter.translate(area.center());
    painter.scale(scale, scale);
    painter.translate(-area.center());
    if (!state.enabled) {
        painter.setOpacity(DarkButtonStyle::disabledOpacity);
    }

    const QFont font = style.font();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal keysWidth = keys_.isEmpty() ? 0.0 : QFontMetricsF(keysFont()).horizontalAdvance(keys_);
    const qreal keysGap = keys_.isEmpty() ? 0.0 : kButtonGap;
    const QColor color = style.textColor(state);
    // x starts half the total content width left of centre, so the dot, label and keys stay
    // centred as one group.
    qreal x = area.center().x() - (kDot + kButtonGap + textWidth + keysGap + keysWidth) / 2;
    const qreal mid = area.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(x, mid - kDot / 2, kDot, kDot));
    x += kDot + kButtonGap;
    painter.setFont(font);
    painter.setPen(color);
    // The text rectangle is one pixel wider than the measured advance, leaving room for rounding.
    painter.drawText(QRectF(x, area.top(), textWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    if (keys_.isEmpty()) return;
    x += textWidth + kButtonGap;
    QColor keysColor = color;
    // The keys are drawn at three quarters of the label's alpha.
    keysColor.setAlphaF(keysColor.alphaF() * 0.75f);
    painter.setFont(keysFont());
    painter.setPen(keysColor);
    painter.drawText(QRectF(x, area.top(), keysWidth + 1, area.height()), Qt::AlignLeft | Qt::AlignVCenter, keys_);
}

}  // namespace lumivid
