/*
 * Shows the countdown before a recording as a round badge that takes neither focus nor clicks.
 * CountdownPanel draws the disc, a gradient ring sweeping once per digit, the digit changing with
 * a spring, and a caption led by a tally light. CountdownOverlay makes the panel when first
 * needed, reuses it for every digit, centres it on a display and raises it; hide() only hides it,
 * and waitUntilGone() then waits for it to leave the screen. Without a compositor the window is
 * masked to the disc and no shadow is drawn.
 */
#include "app/recorder_panels/countdown_overlay.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "app/polish/reduced_motion.h"
#include "app/polish/soft_shadow.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/tally_light.h"
#include "app/theme/window_requests.h"
#include "platform/desktop/floating_window_hints.h"

namespace lumivid {

namespace {

QColor whiteAt(double opacity) {
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

}  // namespace

// No focus and input passing through, so clicks reach whatever is beneath and focus stays where it
// was.
CountdownPanel::CountdownPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput),
      digitText_(QLocale().toString(digit_)),
      light_(std::make_unique<TallyLight>(7)) {
    setObjectName(QStringLiteral("countdown"));
    setWindowTitle(QStringLiteral("Lumivid Countdown"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(side, side);
    light_->setOn(true);
    sweep_.setOnFrame([this] { update(); });
    digitText_.setAnimation(Animation::spring(0.3, 1.0));
    digitText_.setOnFrame([this] { update(); });
    if (!compositorRunning()) {
        // The clear corners would show black: the window takes the disc's shape instead.
        const int inset = (side - badge) / 2;
        // The elliptical region matches the disc drawn in paintEvent, centred by the same inset.
        setWindowMask(*this, QRegion(inset, inset, badge, badge, QRegion::Ellipse));
    }
}

CountdownPanel::~CountdownPanel() = default;

void CountdownPanel::setDigit(int digit) {
    digit_ = digit;
    digitText_.setText(QLocale().toString(digit), NumericTextTransition::Count::down);
    ++tick_;
    // Reset to 0 before animating, so each digit's sweep starts at 12 o'clock even if the last one
    // had not finished.
    sweep_.jumpTo(0.0);
    if (reducedMotion()) {
        // Under reduced motion the ring shows full at once.
        sweep_.jumpTo(1.0);
    } else {
        sweep_.animateTo(1.0, Animation::linear(sweepSeconds));
    }
    update();
}

void CountdownPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF disc((side - badge) / 2.0, (side - badge) / 2.0, badge, badge);
    const QPointF centre = disc.center();

    // Static, so the shadow image is built once and shared by every paint.
    static const SoftShadow shadow(QSizeF(badge, badge), badge / 2.0, 20, QColor(0, 0, 0, 128));
    if (compositorRunning())
        painter.drawImage(disc.topLeft() + QPointF(-shadow.margin(), 8 - shadow.margin()), shadow.image());

    painter.setPen(Qt::NoPen);
    // 0.88 * 255 + 0.5 = 224.9, so the alpha is 224.
    painter.setBrush(QColor(0x0D, 0x0B, 0x14, int(0.88 * 255 + 0.5)));
    painter.drawEllipse(disc);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(whiteAt(0.14), 1.0));
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
    // The ring runs 18 points inside the disc's edge.
    const QRectF inner = disc.adjusted(18, 18, -18, -18);
    painter.setPen(QPen(whiteAt(0.22), 1.5));
    painter.drawEllipse(inner.adjusted(0.75, 0.75, -0.75, -0.75));

    // The hairlines cross inside the disc only.
    QPainterPath clip;
    clip.addEllipse(disc);
    painter.save();
    painter.setClipPath(clip);
    painter.fillRect(QRectF(centre.x() - 0.5, disc.top(), 1, disc.height()), whiteAt(0.12));
    painter.fillRect(QRectF(disc.left(), centre.y() - 0.5, disc.width(), 1), whiteAt(0.12));
    painter.restore();

    // From 12 o'clock clockwise; Qt counts angles anticlockwise from 3 o'clock.
    const double sweep = std::clamp(sweep_.value(), 0.0, 1.0);
    if (sweep > 0) {
        QPen ring(QBrush(Ink::gradient(inner)), 3.0);
        ring.setCapStyle(Qt::RoundCap);
        painter.setPen(ring);
        // 90 * 16 starts at 12 o'clock and the negative span runs clockwise: a sweep of 0.5 gives
        // -2880, half a circle down to 6 o'clock.
        painter.drawArc(inner.adjusted(0.75, 0.75, -0.75, -0.75), 90 * 16, -int(sweep * 360 * 16));
    }

    // The digit is drawn 8 points above the disc's centre.
    digitText_.paint(painter, disc.translated(0, -8), Qt::AlignCenter, Fonts::font(FontDesign::mono, 84, QFont::DemiBold),
                     Qt::white);

    QFont caption = Fonts::font(FontDesign::mono, 9, QFont::Bold);
    caption.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    const QString text = QStringLiteral("RECORDING IN");
    const qreal textWidth = QFontMetricsF(caption).horizontalAdvance(text);
    // The row is the 7-point light, a 6-point gap and the caption; the light's centre sits 3.5 in
    // from the row's left and the text 13 in.
    const qreal rowWidth = 7 + 6 + textWidth;
    const qreal rowY = centre.y() + 62;
    light_->paintLight(painter, QPointF(centre.x() - rowWidth / 2 + 3.5, rowY));
    painter.setFont(caption);
    painter.setPen(Ink::text2());
    painter.drawText(QRectF(centre.x() - rowWidth / 2 + 13, rowY - 10, textWidth + 2, 20),
                     Qt::AlignVCenter | Qt::AlignLeft, text);
}

CountdownOverlay::~CountdownOverlay() { delete panel_.data(); }

QPoint CountdownOverlay::originOn(const QRect& frame) {
    return {frame.x() + frame.width() / 2 - CountdownPanel::side / 2,
            frame.y() + frame.height() / 2 - CountdownPanel::side / 2};
}

void CountdownOverlay::show(int digit, const std::optional<DisplayInfo>& display) {
    // Made on the first digit and reused for the next ones.
    if (!panel_) panel_ = new CountdownPanel;
    panel_->setDigit(digit);
    std::optional<QRect> frame;
    if (display) {
        // Displays are listed in pixels; the panel is placed in the desktop's own units.
        const double scale = display->scale > 0 ? display->scale : 1.0;
        const QRectF f = display->frame;
        frame = QRectF(f.x() / scale, f.y() / scale, f.width() / scale, f.height() / scale).toRect();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame = screen->geometry();
    }
    // With no display given and no primary screen, the panel stays where it was.
    if (frame) panel_->move(originOn(*frame));
    // Only the first show sets the workspace hint; later digits just move the visible panel.
    if (!panel_->isVisible()) {
        panel_->winId();
        keepOnEveryWorkspace(panel_->windowHandle());
        panel_->show();
    }
    // Raised on every digit, so a window shown in the meantime does not cover it.
    raiseWindow(*panel_);
}

void CountdownOverlay::hide() {
    if (panel_) panel_->hide();
}

void CountdownOverlay::waitUntilGone() {
    // The wait happens only once the panel is hidden; while it shows, this returns at once.
    if (panel_ && !panel_->isVisible()) waitUntilOffScreen(panel_->windowHandle());
}

}  // namespace lumivid
