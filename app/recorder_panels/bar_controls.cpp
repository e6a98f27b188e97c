/*
 * Paints the small controls of the recorder's floating panels, each drawn by hand with the theme's
 * colours, fonts and symbols. MarkedButton lets DarkButtonStyle paint its ground and draws a mark
 * and its text as one centred group, spinning the mark through a repeating Animator.
 * RoundSymbolButton animates a fill value between 0 and 1 and blends its ground, rim and symbol
 * colours by it through mixedColor. MenuLabelButton and DeviceLossNote set out a symbol and a line
 * of text; panelSurface, paintPanelCard and BarDivider give the shared dark card, its edge and the
 * divider line.
 */
#include "app/recorder_panels/bar_controls.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"

namespace lumivid {

namespace {

// Used both in sizeHint and in paintEvent, so the measured width matches the painted layout.
constexpr qreal kMarkSpacing = 6.0;

// `from` part of the way to `to`, landing exactly on either end.
QColor mixedColor(const QColor& from, const QColor& to, double amount) {
    // The ends return the given colours as they are, with no float rounding; amount 0.5 between
    // alphas 0.2 and 0.6 gives 0.4.
    if (amount <= 0.0) return from;
    if (amount >= 1.0) return to;
    const auto mix = [amount](float a, float b) { return a + (b - a) * float(amount); };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()),
                            mix(from.blueF(), to.blueF()), mix(from.alphaF(), to.alphaF()));
}

}  // namespace

MarkedButton::MarkedButton(const QString& text, Mark mark, qreal markSize, DarkButtonStyle style, QWidget* parent)
    : DarkButton(text, style, parent), mark_(mark), markSize_(markSize) {
    // Each frame of the turn repaints, so the spinner moves.
    turn_.setOnFrame([this] { update(); });
    // Run from the constructor as well, so a button made with the spinner mark turns at once.
    setMark(mark);
}

void MarkedButton::setMark(Mark mark) {
    mark_ = mark;
    if (mark_ == Mark::spinner) {
        // Started only if not already running, so setting the spinner again does not restart the
        // turn; reduced motion slows one turn from 0.9 to 2 seconds.
        if (!turn_.isRunning())
            turn_.repeatForever(0.0, 1.0, Animation::linear(reducedMotion() ? 2.0 : 0.9), Animator::Repeat::restart);
    } else {
        // Other marks stop the turn; only the spinner reads its value.
        turn_.stop();
    }
    update();
}

QSize MarkedButton::sizeHint() const {
    // The text is measured alone and the mark and spacing added: a 80×24 text box with a 7-point
    // mark gives 93×24.
    const QSizeF text = buttonStyle().sizeFor(ButtonLabel{this->text(), {}});
    return QSizeF(text.width() + markSize_ + kMarkSpacing, text.height()).toSize();
}

void MarkedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const DarkButtonStyle style = buttonStyle();
    DarkButtonStyle::State state;
    state.hover = hoverAmount();
    state.press = pressAmount();
    state.enabled = isEnabled();
    const QRectF box(rect());
    // The style paints only the ground here, from an empty label; mark and text are drawn below.
    style.paint(painter, box, ButtonLabel{}, state);

    // The mark and the text as one group, centred, with the style's own fade and press scale.
    painter.setRenderHint(QPainter::Antialiasing);
    if (!state.enabled) painter.setOpacity(DarkButtonStyle::disabledOpacity);
    // Press 0 keeps scale 1 and press 1 gives pressedScale, linearly between.
    const qreal scale = 1.0 - (1.0 - DarkButtonStyle::pressedScale) * state.press;
    // Scaling happens about the box's centre, so the pressed group shrinks in place.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    const QFont font = style.font();
    const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text());
    const qreal groupWidth = markSize_ + kMarkSpacing + textWidth;
    // In a box 100 wide, a group of 7 + 6 + 60 = 73 starts at 50 - 36.5 = 13.5.
    const qreal left = box.center().x() - groupWidth / 2;
    const QRectF markBox(left, box.center().y() - markSize_ / 2, markSize_, markSize_);
    switch (mark_) {
        case Mark::dot:
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            painter.drawEllipse(markBox);
            break;
        case Mark::square: {
            QPainterPath square;
            square.addRoundedRect(markBox, 2, 2);
            painter.fillPath(square, Qt::white);
            break;
        }
        case Mark::spinner: {
            QPen pen(Qt::white, 1.5);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // Qt arcs are in sixteenths of a degree, negative meaning clockwise: a turn value of
            // 0.25 gives -1440, a quarter turn.
            const int start = int(-turn_.value() * 360.0 * 16.0);
            // The arc covers 270 degrees, leaving a quarter-circle gap.
            painter.drawArc(markBox.adjusted(0.75, 0.75, -0.75, -0.75), start, 270 * 16);
            break;
        }
    }
    painter.setFont(font);
    painter.setPen(style.textColor(state));
    painter.drawText(QRectF(markBox.right() + kMarkSpacing, box.top(), textWidth + 1, box.height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

RoundSymbolButton::RoundSymbolButton(QWidget* parent) : PressScaleButton({}, {}, parent), animation_(Motion::spring()) {
    // The face and the widget are both fixed at the 30-point diameter.
    setFaceSize({diameter, diameter});
    setFixedSize(diameter, diameter);
    symbol_.setOnFrame([this] { update(); });
    fill_.setOnFrame([this] { update(); });
    setFacePainter([this](QPainter& painter, const QRectF& face) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A disabled button is drawn at 0.4 opacity.
        if (!isEnabled()) painter.setOpacity(0.4);
        // Clamped so a value outside 0 to 1 from the animation cannot push the alpha or the colour
        // mix past their ends.
        const double fill = std::clamp(fill_.value(), 0.0, 1.0);
        // At fill 0 no ground is drawn, leaving only the rim and the symbol.
        if (fill > 0.0) {
            QColor ground = Ink::raisedHover();
            ground.setAlphaF(float(ground.alphaF() * fill));
            painter.setPen(Qt::NoPen);
            painter.setBrush(ground);
            painter.drawEllipse(face);
        }
        // The rim and the symbol go from the faint colours at fill 0 to the strong ones at fill 1.
        painter.setPen(QPen(mixedColor(Ink::hairline(), Ink::hairlineStrong(), fill), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(face.adjusted(0.5, 0.5, -0.5, -0.5));
        symbol_.paint(painter, face, mixedColor(Ink::text3(), Ink::text(), fill), 12);
    });
}

void RoundSymbolButton::setAnimation(const Animation& animation) {
    animation_ = animation;
    symbol_.setAnimation(animation);
}

void RoundSymbolButton::setLook(const QString& symbol, bool filled) {
    // The same look again does nothing, so a running change is not restarted.
    if (looked_ && symbol_.symbol() == symbol && filled_ == filled) return;
    symbol_.setSymbol(symbol);
    filled_ = filled;
    // The first look jumps into place; later ones animate, with a fade under reduced motion.
    if (looked_)
        fill_.animateTo(filled ? 1.0 : 0.0, reducedMotion() ? Motion::fade() : animation_);
    else
        fill_.jumpTo(filled ? 1.0 : 0.0);
    looked_ = true;
    update();
}

MenuLabelButton::MenuLabelButton(QWidget* parent) : QAbstractButton(parent) { setCursor(Qt::PointingHandCursor); }

void MenuLabelButton::setLabel(const QString& symbol, const QString& title) {
    symbol_ = symbol;
    setText(title);
    update();
}

void MenuLabelButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSizeF icon = Symbols::size(symbol_, 11);
    const QRectF iconBox(0, (height() - icon.height()) / 2, icon.width(), icon.height());
    Symbols::draw(painter, iconBox, symbol_, Ink::text(), 11);
    const QFont font = Fonts::font(FontDesign::text, 12, QFont::Medium);
    painter.setFont(font);
    painter.setPen(Ink::text());
    // The title starts 6 points after the icon and is cut with an ellipsis when it does not fit.
    const QRectF textBox(iconBox.right() + 6, 0, width() - iconBox.right() - 6, height());
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                     QFontMetricsF(font).elidedText(text(), Qt::ElideRight, textBox.width()));
}

namespace {

constexpr qreal kNoteSymbolSize = 11;
constexpr qreal kNotePadding = 9;
constexpr qreal kNoteGap = 5;

QFont noteFont() { return Fonts::font(FontDesign::text, 11.5, QFont::DemiBold); }

}  // namespace

DeviceLossNote::DeviceLossNote(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DeviceLossNote::setLoss(const QString& symbol, const QString& text) {
    // An unchanged loss causes no layout pass or repaint.
    if (symbol == symbol_ && text == text_) return;
    symbol_ = symbol;
    text_ = text;
    // updateGeometry tells the layout that sizeHint, which depends on the symbol and text, may
    // have changed.
    updateGeometry();
    update();
}

QSize DeviceLossNote::sizeHint() const {
    const qreal symbol = Symbols::size(symbol_, kNoteSymbolSize).width();
    const qreal words = QFontMetricsF(noteFont()).horizontalAdvance(text_);
    // Padding 9, a symbol 12 wide, a gap of 5, words 80.3 wide and padding 9 give ceil(115.3) =
    // 116 by 22.
    return QSizeF(std::ceil(kNotePadding + symbol + kNoteGap + words + kNotePadding), noteHeight).toSize();
}

void DeviceLossNote::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The warning colour, faint behind and firmer at the rim, so it reads as a note on the dark
    // pill and not as a button.
    QColor ground = Ink::warn();
    ground.setAlphaF(0.14f);
    QColor rim = Ink::warn();
    rim.setAlphaF(0.45f);
    painter.setPen(QPen(rim, 1.0));
    painter.setBrush(ground);
    // A radius of half the height rounds the ends into a capsule.
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    const QSizeF icon = Symbols::size(symbol_, kNoteSymbolSize);
    const QRectF iconBox(kNotePadding, (height() - icon.height()) / 2, icon.width(), icon.height());
    Symbols::draw(painter, iconBox, symbol_, Ink::warn(), kNoteSymbolSize);
    painter.setFont(noteFont());
    painter.setPen(Ink::warn());
    const qreal left = iconBox.right() + kNoteGap;
    painter.drawText(QRectF(left, 0, width() - left, height()), Qt::AlignVCenter | Qt::AlignLeft, text_);
}

QColor panelSurface(double opacity) {
    QColor color(0x14, 0x11, 0x1D);
    color.setAlphaF(float(opacity));
    return color;
}

void paintPanelCard(QPainter& painter, const QRectF& rect, qreal radius, double opacity) {
    QPainterPath ground;
    ground.addRoundedRect(rect, radius, radius);
    painter.fillPath(ground, panelSurface(opacity));
    QPainterPath edge;
    // The edge is inset by half a point with its radius cut to match, so the 1-point stroke lies
    // inside the filled ground.
    edge.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    painter.strokePath(edge, QPen(Ink::hairlineStrong(), 1));
}

// One point wide at the given height; paintEvent fills all of it.
BarDivider::BarDivider(int height, QWidget* parent) : QWidget(parent) { setFixedSize(1, height); }

void BarDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Ink::hairlineStrong());
}

}  // namespace lumivid
