/*
 * AreaPicker runs one area picking at a time. pick() turns the display's pixel frame into desktop
 * units and chooses a still to paint under the panel: a drawn desktop when there is no real
 * screen, the picture kept by standBy, or a fresh grab when no compositor runs. It then opens an
 * AreaPickerPanel over that frame. The panel tracks a press point, a drag anchor and the selection
 * through its mouse handlers, dims all but the selection and keeps a toolbar under it. Both of its
 * signals lead to finish(), which removes the panel and hands the rounded-out rectangle, or
 * nullopt, to the stored callback once.
 */
#include "app/recorder_panels/area_picker.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include <cmath>

#include "app/recorder_panels/bar_controls.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/symbols.h"
#include "app/theme/typo.h"
#include "platform/desktop/desktop_picture.h"
#include "platform/desktop/floating_window_hints.h"
#include "platform/common/session_kind.h"
#include "platform/screen/screen_beneath_own_windows.h"

namespace lumivid {

namespace {

// int() truncates, so a selection of 120.9 by 64.2 reads "120 × 64".
QString areaSizeText(const QRectF& rect) {
    return QStringLiteral("%1 × %2").arg(int(rect.width())).arg(int(rect.height()));
}

// The toolbar's dark rounded card.
class ToolbarCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The card fills the whole widget, so its size is whatever adjustSize in layOutToolbar
        // gives the row of controls.
        paintPanelCard(painter, QRectF(rect()), 8, 0.96);
    }
};

}  // namespace

bool AreaPicker::hasScreenPicture() {
    const QString platform = QGuiApplication::platformName();
    // Any other platform name counts as a real screen whose picture can be grabbed.
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QImage AreaPicker::standInDesktop(QSize size, const QImage& desktopPicture) {
    // expandedTo(1, 1) keeps a zero or negative frame size from giving a null image for the
    // painter.
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    if (!desktopPicture.isNull()) {
        // Filling the display, centred, as a desktop shows its picture.
        const QSizeF covered = QSizeF(desktopPicture.size()).scaled(QSizeF(image.size()), Qt::KeepAspectRatioByExpanding);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // A 1600×900 picture on a 1200×900 display scales by max(0.75, 1) = 1 to 1600×900, drawn
        // at x = (1200 - 1600) / 2 = -200, so 200 pixels are cut from each side.
        painter.drawImage(QRectF(QPointF((image.width() - covered.width()) / 2, (image.height() - covered.height()) / 2),
                                 covered),
                          desktopPicture);
    } else {
        painter.fillRect(image.rect(), Ink::gradient(QRectF(image.rect())));
    }
    return image;
}

AreaPickerPanel::AreaPickerPanel(const QRect& frame, std::optional<QRectF> initial, QImage still, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      still_(std::move(still)),
      rect_(initial) {
    setObjectName(QStringLiteral("areaPicker"));
    setWindowTitle(QStringLiteral("Lumivid Area Picker"));
    // With a still the panel paints it opaquely; without one the window is translucent, so a
    // compositor shows the live desktop under the dimming.
    if (still_.isNull()) setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::CrossCursor);
    // Strong focus lets Return, Enter and Escape reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(frame);

    toolbar_ = new ToolbarCard(this);
    toolbar_->setFixedHeight(32);
    auto* row = new QHBoxLayout(toolbar_);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(10);
    size_ = new QLabel(toolbar_);
    size_->setFont(Fonts::font(FontDesign::mono, 11.5, QFont::DemiBold));
    QPalette palette = size_->palette();
    palette.setColor(QPalette::WindowText, Ink::text());
    size_->setPalette(palette);
    row->addWidget(size_);
    separator_ = new BarDivider(14, toolbar_);
    row->addWidget(separator_);
    cancel_ = new DarkButton(QStringLiteral("Cancel"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small},
                             toolbar_);
    connect(cancel_, &QAbstractButton::clicked, this, &AreaPickerPanel::cancelled);
    row->addWidget(cancel_);
    use_ = new MarkedButton(QStringLiteral("Use Area"), MarkedButton::Mark::dot, 7,
                            {DarkButtonStyle::Kind::record, DarkButtonStyle::Size::small}, toolbar_);
    connect(use_, &QAbstractButton::clicked, this, &AreaPickerPanel::confirm);
    row->addWidget(use_);
    // The buttons take no focus, so keys stay with the panel and Return always goes through
    // confirm's size check.
    for (QWidget* w : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(use_)}) w->setFocusPolicy(Qt::NoFocus);
    // Run once here so the toolbar is hidden, or placed under an initial rectangle, before the
    // first show.
    layOutToolbar();
}

AreaPickerPanel::~AreaPickerPanel() = default;

// With smallest at 64, a 63×200 selection fails: the buttons stay hidden and confirm emits
// nothing.
bool AreaPickerPanel::bigEnough() const { return rect_ && rect_->width() >= smallest && rect_->height() >= smallest; }

QPointF AreaPickerPanel::toolbarOrigin(const QRectF& selection, const QSizeF& canvas) {
    // On a 1920×1080 canvas, a selection with left 1800 and bottom 1060 gives x = max(min(1800,
    // 1620), 8) = 1620 and y = min(1070, 1036) = 1036; the max is taken last, so a canvas narrower
    // than 308 still gives x = 8.
    return {std::max(std::min(selection.left(), canvas.width() - 300), 8.0),
            std::min(selection.bottom() + 10, canvas.height() - 44)};
}

void AreaPickerPanel::layOutToolbar() {
    // No selection means no toolbar at all, so the hint card stands alone.
    toolbar_->setVisible(rect_.has_value());
    if (!rect_) return;
    size_->setText(areaSizeText(*rect_));
    // While a drag runs, anchor_ is set and only the size label shows; the buttons return on
    // release if the selection is big enough.
    const bool buttons = bigEnough() && !anchor_;
    separator_->setVisible(buttons);
    cancel_->setVisible(buttons);
    use_->setVisible(buttons);
    // adjustSize comes before move so the card has shrunk or grown to the widgets now visible.
    toolbar_->adjustSize();
    toolbar_->move(toolbarOrigin(*rect_, QSizeF(size())).toPoint());
}

void AreaPickerPanel::confirm() {
    // Without a selection, or with a too-small one, nothing is emitted and the picking stays open.
    if (bigEnough()) emit confirmed(*rect_);
}

void AreaPickerPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF canvas(rect());
    if (!still_.isNull()) painter.drawImage(canvas, still_);
    QPainterPath dim;
    // With odd-even filling, the selection lies inside the canvas rectangle twice over and is left
    // as an undimmed hole.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(canvas);
    if (rect_) dim.addRect(*rect_);
    // 0.55 * 255 + 0.5 = 140.75, so the alpha is 140.
    painter.fillPath(dim, QColor(0, 0, 0, int(dimming * 255 + 0.5)));

    if (rect_) {
        const QRectF r = *rect_;
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(Qt::NoBrush);
        // Inset by half the 1.5 pen width so the stroke lies wholly inside the selection.
        painter.drawRect(r.adjusted(0.75, 0.75, -0.75, -0.75));
        for (int i = 0; i < 4; ++i) {
            // i = 0 to 3 gives top-left, top-right, bottom-left, bottom-right.
            const QPointF corner(i % 2 == 1 ? r.right() : r.left(), i < 2 ? r.top() : r.bottom());
            QPainterPath handle;
            // Each handle is an 8×8 square centred on its corner.
            handle.addRoundedRect(QRectF(corner - QPointF(4, 4), QSizeF(8, 8)), 2, 2);
            painter.fillPath(handle, Qt::white);
        }
        // Once a selection exists, the hint card is not drawn.
        return;
    }

    // The hint card in the middle.
    const QFont headline = Typo::headline();
    const QFont keys = Fonts::font(FontDesign::mono, 11, QFont::Medium);
    const QString title = QStringLiteral("Drag to choose an area to record");
    const QString help = QStringLiteral("Return to use it · Esc to cancel");
    const QSizeF icon = Symbols::size(u"rectangle.dashed", 26);
    const QFontMetricsF headlineMetrics(headline);
    const QFontMetricsF keysMetrics(keys);
    const qreal width =
        std::max({icon.width(), headlineMetrics.horizontalAdvance(title), keysMetrics.horizontalAdvance(help)});
    const qreal height = icon.height() + 8 + headlineMetrics.height() + 8 + keysMetrics.height();
    // The content box grows by 18 on each side and is centred on the canvas.
    const QRectF card(canvas.center() - QPointF(width / 2 + 18, height / 2 + 18), QSizeF(width + 36, height + 36));
    paintPanelCard(painter, card, 12, 0.92);
    // Icon, an 8-point gap, headline, an 8-point gap, then the key help, each row as tall as
    // measured above.
    qreal y = card.top() + 18;
    Symbols::draw(painter, QRectF(card.left(), y, card.width(), icon.height()), u"rectangle.dashed", Ink::text2(), 26);
    y += icon.height() + 8;
    painter.setFont(headline);
    painter.setPen(Ink::text());
    painter.drawText(QRectF(card.left(), y, card.width(), headlineMetrics.height()), Qt::AlignCenter, title);
    y += headlineMetrics.height() + 8;
    painter.setFont(keys);
    painter.setPen(Ink::text3());
    painter.drawText(QRectF(card.left(), y, card.width(), keysMetrics.height()), Qt::AlignCenter, help);
}

void AreaPickerPanel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        // Return and the keypad's Enter both go to confirm.
        case Qt::Key_Enter: confirm(); return;
        case Qt::Key_Escape: emit cancelled(); return;
        default: QWidget::keyPressEvent(event);
    }
}

void AreaPickerPanel::mousePressEvent(QMouseEvent* event) {
    // Only the left button starts anything; an existing selection stays until a new drag passes
    // the threshold.
    if (event->button() == Qt::LeftButton) press_ = event->position();
}

void AreaPickerPanel::mouseMoveEvent(QMouseEvent* event) {
    // Moves with no recorded left press, or with the left button up, change nothing.
    if (!press_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPointF p = event->position();
    if (!anchor_) {
        // A drag begins only after the pointer has moved a little, so a click draws nothing.
        if (std::hypot(p.x() - press_->x(), p.y() - press_->y()) < dragThreshold) return;
        // The anchor is the press point, not where the threshold was crossed, so the rectangle
        // starts where the user pressed.
        anchor_ = press_;
    }
    const QPointF a = *anchor_;
    // An anchor at (300, 200) and a pointer at (100, 250) give the rectangle (100, 200) sized
    // 200×50, whatever the drag direction.
    const QRectF drawn(std::min(a.x(), p.x()), std::min(a.y(), p.y()), std::abs(a.x() - p.x()),
                       std::abs(a.y() - p.y()));
    // Clipped to the panel, so dragging past an edge stops the selection at that edge.
    rect_ = drawn.intersected(QRectF(QPointF(0, 0), QSizeF(size())));
    layOutToolbar();
    update();
}

void AreaPickerPanel::mouseReleaseEvent(QMouseEvent*) {
    // Any button's release ends the drag; rect_ is kept, so the buttons can now show.
    press_.reset();
    anchor_.reset();
    layOutToolbar();
    update();
}

// panel_ is a QPointer, so a panel already destroyed gives null here and nothing is deleted twice.
AreaPicker::~AreaPicker() { delete panel_.data(); }

void AreaPicker::standBy(bool on) {
    if (!on) {
        // Off drops the kept picture; on keeps one only if none is held, on a real screen with no
        // compositor in an X11 session.
        beneath_.reset();
    } else if (!beneath_ && hasScreenPicture() && !compositorRunning() && currentSessionKind() == SessionKind::x11) {
        // An X11 desktop's own server only: XWayland's windows are the Wayland compositor's.
        beneath_ = ScreenBeneathOwnWindows::keep();
    }
}

QRectF AreaPicker::roundedOutwards(const QRectF& rect) {
    const double left = std::floor(rect.left());
    const double top = std::floor(rect.top());
    // (10.4, 20.6) sized 99.3×50.1 gives left 10, top 20, right ceil(109.7) = 110, bottom
    // ceil(70.7) = 71, so (10, 20) sized 100×51.
    return {left, top, std::ceil(rect.right()) - left, std::ceil(rect.bottom()) - top};
}

void AreaPicker::pick(const DisplayInfo& display, const std::optional<QRectF>& initial, Done done) {
    // The picking before this one ends without an answer: its panel goes, its caller is
    // replaced by this one.
    done_ = nullptr;
    // done_ was emptied first, so the old caller is never answered; the lambdas that lead to
    // finish go with the old panel.
    delete panel_.data();
    done_ = std::move(done);

    // Displays are listed in pixels; the panel covers the display in the desktop's units.
    const double scale = display.scale > 0 ? display.scale : 1.0;
    // A 3840×2160 pixel frame at scale 2 becomes 1920×1080 in desktop units; a scale of zero or
    // below counts as 1.
    const QRectF f = display.frame;
    const QRect frame = QRectF(f.x() / scale, f.y() / scale, f.width() / scale, f.height() / scale).toRect();
    QImage still;
    if (!hasScreenPicture()) {
        // Nothing real to show beneath: a grab there holds whatever windows were last drawn,
        // hidden ones too. The desktop as the user knows it stands in.
        still = standInDesktop(frame.size(), currentDesktopPicture());
    } else if (beneath_) {
        // Kept since before the bar opened: whole where the bar, its menu or the main window
        // cover it, whether or not the programs beneath have drawn there again yet.
        still = beneath_->picture(display.frame);
    }
    // A kept picture that comes back null also falls through to a fresh grab.
    if (still.isNull() && hasScreenPicture() && !compositorRunning()) {
        // A window just hidden (the recording bar) leaves a hole in ours beneath it until they
        // are drawn again, and without a compositor the grab would show the hole: they are
        // drawn now, and the server has them before the grab.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // repaint paints now rather than scheduling, so the hole left by a hidden window is
            // filled before the grab.
            if (window->isVisible()) window->repaint();
        }
        // Flushing the window system's requests makes the server hold the new drawing when the
        // grab reads it.
        finishWindowSystemRequests();
        // The screen is the one under the frame's centre; with none, still stays null and the
        // panel is translucent.
        if (QScreen* screen = QGuiApplication::screenAt(frame.center())) {
            // grabWindow(0, ...) takes coordinates relative to its own screen, hence the shift by
            // that screen's top-left.
            const QRect local = frame.translated(-screen->geometry().topLeft());
            still = screen->grabWindow(0, local.x(), local.y(), local.width(), local.height()).toImage();
        }
    }
    panel_ = new AreaPickerPanel(frame, initial, std::move(still));
    // The panel is the context object, so both connections die with it, and the lambdas never run
    // on a panel already gone.
    QObject::connect(panel_, &AreaPickerPanel::confirmed, panel_, [this](QRectF area) { finish(area); });
    QObject::connect(panel_, &AreaPickerPanel::cancelled, panel_, [this] { finish(std::nullopt); });
    // winId creates the native window so windowHandle is not null for keepOnEveryWorkspace before
    // the show.
    panel_->winId();
    keepOnEveryWorkspace(panel_->windowHandle());
    panel_->show();
    panel_->raise();
    // Activation and focus send Return and Escape to the panel straight away.
    panel_->activateWindow();
    panel_->setFocus();
}

void AreaPicker::finish(std::optional<QRectF> rect) {
    if (panel_) {
        panel_->hide();
        // finish is reached from inside the panel's own signal, so it is deleted later rather than
        // during that emission.
        panel_->deleteLater();
        // Cleared now so pick() or the destructor will not delete the panel again before
        // deleteLater runs.
        panel_.clear();
    }
    // The callback is taken out and done_ emptied before the call, so a second finish does nothing
    // and the callback may start a new pick that stores its own.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(rect ? std::optional(roundedOutwards(*rect)) : std::nullopt);
}

}  // namespace lumivid
