/*
 * Widget versions of the recorder's views, built from plain Qt widgets: a bar, a countdown, an
 * area picker and notices. The bar's controls pass each press straight to the RecordingController,
 * and the bar redraws from the controller's state whenever it emits changed(). For that reason
 * attach() must run before the bar does anything. The countdown shows one large digit centred on a
 * display. The area picker covers one display and gives its callback one answer only: a rectangle
 * in points, or none.
 */
#include "app/recorder/recorder_stand_ins.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "app/polish/toaster.h"
#include "app/recorder/recording_controller.h"
#include "app/theme/ink.h"
#include "core/model/time_format.h"

namespace lumivid {

namespace {

// Floating, frameless tool windows that stay above other windows; every panel in this file uses
// these flags.
constexpr Qt::WindowFlags kPanelFlags =
    Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;

// Drag out an area on one display; Enter is not needed, letting go of the button picks it.
class AreaPickerPanel final : public QWidget {
public:
    AreaPickerPanel(const DisplayInfo& display, std::optional<QRectF> initial,
                    AreaPickerView::Done done)
        : QWidget(nullptr, kPanelFlags), display_(display), done_(std::move(done)) {
        // Closing deletes the panel. The destructor's finish(nullopt) then answers none for any
        // close that gave no area, such as Escape.
        setAttribute(Qt::WA_DeleteOnClose);
        // The panel is translucent so that the hole cleared in paintEvent shows the screen
        // beneath.
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::CrossCursor);
        setGeometry(display.frame);
        if (initial) rect_ = toPixels(*initial);
    }
    ~AreaPickerPanel() override { finish(std::nullopt); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        if (!rect_.isEmpty()) {
            // Clear mode makes the chosen rectangle fully transparent, undimmed against the rest.
            // The normal mode is then restored so the outline paints over it.
            painter.setCompositionMode(QPainter::CompositionMode_Clear);
            painter.fillRect(rect_, Qt::transparent);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setPen(QPen(Ink::accent(), 2));
            painter.drawRect(rect_);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        // A new press restarts the area at one point, so an earlier drag is forgotten.
        anchor_ = event->position().toPoint();
        rect_ = QRect(anchor_, anchor_);
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // normalized() keeps the width and height positive, so dragging up or to the left gives
        // the same area as the reverse drag.
        rect_ = QRect(anchor_, event->position().toPoint()).normalized();
        update();
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        // Letting go answers with the dragged area as it is, without checking it for emptiness.
        // Only Enter turns an empty area into none.
        finish(toPoints(rect_));
        close();
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Escape only closes the panel; the destructor then answers none.
        if (event->key() == Qt::Key_Escape) close();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            finish(rect_.isEmpty() ? std::nullopt : std::optional(toPoints(rect_)));
            close();
        }
    }

private:
    // A scale of zero or below counts as 1, so toPoints never divides by zero.
    double scale() const { return display_.scale > 0 ? display_.scale : 1.0; }
    QRect toPixels(const QRectF& points) const {
        // For example, at scale 2 the points (10, 20, 100×50) become pixels (20, 40, 200×100).
        // toPoints divides them back.
        return QRectF(points.x() * scale(), points.y() * scale(), points.width() * scale(),
                      points.height() * scale())
            .toRect();
    }
    QRectF toPoints(const QRect& pixels) const {
        return QRectF(pixels.x() / scale(), pixels.y() / scale(), pixels.width() / scale(),
                      pixels.height() / scale());
    }
    void finish(std::optional<QRectF> result) {
        // done_ is emptied before it is called, so only the first answer is heard. After a release
        // answers, the destructor's finish() finds nothing to call.
        if (!done_) return;
        auto done = std::move(done_);
        done_ = nullptr;
        done(result);
    }

    DisplayInfo display_;
    AreaPickerView::Done done_;
    QPoint anchor_;
    QRect rect_;
};

}  // namespace

StandInRecordingBar::StandInRecordingBar() = default;

// panel_ has no parent, so the bar deletes it itself. If the panel is already gone, data() is null
// and delete does nothing.
StandInRecordingBar::~StandInRecordingBar() { delete panel_.data(); }

void StandInRecordingBar::attach(RecordingController* controller) {
    controller_ = controller;
    // The controller is the connection's context, so the redraws stop once the controller is
    // destroyed.
    QObject::connect(controller, &RecordingController::changed, controller,
                     [this] { refresh(); });
}

void StandInRecordingBar::show() {
    // The panel and its controls are built on the first show() only; later calls reuse them.
    if (!panel_) {
        panel_ = new QWidget(nullptr, kPanelFlags);
        panel_->setWindowTitle(QStringLiteral("Lumivid"));
        auto* row = new QHBoxLayout(panel_);
        modes_ = new QComboBox(panel_);
        for (RecordingMode mode : {RecordingMode::display, RecordingMode::window,
                                   RecordingMode::area}) {
            // The item data keeps the mode's number for the activated handler. refresh() instead
            // uses that number directly as the row, so the order of this list must follow the
            // modes' numbers.
            modes_->addItem(modeText(mode), static_cast<int>(mode));
        }
        sources_ = new QComboBox(panel_);
        mic_ = new QCheckBox(QStringLiteral("Microphone"), panel_);
        camera_ = new QCheckBox(QStringLiteral("Camera"), panel_);
        countdown_ = new QCheckBox(QStringLiteral("Countdown"), panel_);
        record_ = new QPushButton(QStringLiteral("Record"), panel_);
        pause_ = new QPushButton(panel_);
        stop_ = new QPushButton(QStringLiteral("Stop"), panel_);
        status_ = new QLabel(panel_);
        // The × button asks the controller to toggle instead of hiding the panel itself.
        auto* close = new QPushButton(QStringLiteral("×"), panel_);
        for (QWidget* w : std::initializer_list<QWidget*>{modes_, sources_, mic_, camera_,
                                                          countdown_, record_, status_, pause_,
                                                          stop_, close}) {
            row->addWidget(w);
        }
        QObject::connect(modes_, &QComboBox::activated, panel_, [this](int index) {
            if (controller_) {
                controller_->setMode(static_cast<RecordingMode>(modes_->itemData(index).toInt()));
            }
        });
        QObject::connect(sources_, &QComboBox::activated, panel_, [this](int index) {
            if (!controller_) return;
            const auto& list = controller_->sources();
            // refresh() rebuilds the rows from sources() in the same order, so a row index is an
            // index into that list. An index outside the list is ignored.
            if (index >= 0 && index < static_cast<int>(list.size())) {
                controller_->setSelection(list[static_cast<std::size_t>(index)].kind);
            }
        });
        QObject::connect(mic_, &QCheckBox::clicked, panel_,
                         [this](bool on) { if (controller_) controller_->setMicOn(on); });
        QObject::connect(camera_, &QCheckBox::clicked, panel_,
                         [this](bool on) { if (controller_) controller_->setCameraOn(on); });
        QObject::connect(countdown_, &QCheckBox::clicked, panel_,
                         [this](bool on) { if (controller_) controller_->setCountdownOn(on); });
        QObject::connect(record_, &QPushButton::clicked, panel_,
                         [this] { if (controller_) controller_->start(); });
        QObject::connect(pause_, &QPushButton::clicked, panel_,
                         [this] { if (controller_) controller_->togglePause(); });
        QObject::connect(stop_, &QPushButton::clicked, panel_,
                         [this] { if (controller_) controller_->stop(); });
        QObject::connect(close, &QPushButton::clicked, panel_,
                         [this] { if (controller_) controller_->toggle(); });
    }
    // The controls are filled before adjustSize(), so the panel is sized for what it shows.
    refresh();
    panel_->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The panel is centred across the primary screen's available area, 40 pixels above its
        // bottom edge.
        panel_->move(area.center().x() - panel_->width() / 2,
                     area.bottom() - panel_->height() - 40);
    }
    panel_->show();
}

void StandInRecordingBar::hide() {
    if (panel_) panel_->hide();
}

void StandInRecordingBar::refresh() {
    // There is nothing to draw until the panel exists and attach() has given a controller.
    if (!panel_ || !controller_) return;
    const RecordingController& c = *controller_;
    const bool recording = c.phase().is(RecordingPhase::Kind::recording);
    // Choosing covers every phase except recording and finishing, so the controls for choosing
    // stay on screen during a countdown.
    const bool choosing = !recording && !c.phase().is(RecordingPhase::Kind::finishing);
    modes_->setCurrentIndex(static_cast<int>(c.mode()));
    // The source list is cleared and refilled on every change. The row whose kind matches the
    // controller's selection becomes current.
    sources_->clear();
    for (const CaptureSource& source : c.sources()) {
        sources_->addItem(source.title + QStringLiteral(" — ") + source.subtitle);
        if (c.selection() == source.kind) sources_->setCurrentIndex(sources_->count() - 1);
    }
    mic_->setChecked(c.micOn());
    camera_->setChecked(c.cameraOn());
    countdown_->setChecked(c.countdownOn());
    for (QWidget* w : std::initializer_list<QWidget*>{modes_, sources_, mic_, camera_,
                                                      countdown_, record_}) {
        w->setVisible(choosing);
    }
    // Record works only in the choosing phase. During a countdown it shows the current digit
    // instead of its label.
    record_->setEnabled(c.canStart() && c.phase().is(RecordingPhase::Kind::choosing));
    if (c.phase().is(RecordingPhase::Kind::countdown)) {
        record_->setText(QString::number(c.phase().digit));
    } else {
        record_->setText(QStringLiteral("Record"));
    }
    pause_->setVisible(recording);
    stop_->setVisible(recording);
    status_->setVisible(recording);
    pause_->setText(c.isPaused() ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    // The elapsed time is written even while the label is hidden, so it is already right when
    // recording shows it.
    status_->setText(QString::fromStdString(timecode(c.elapsed())));
}

StandInCountdown::~StandInCountdown() { delete panel_.data(); }

void StandInCountdown::show(int digit, const std::optional<DisplayInfo>& display) {
    if (!panel_) {
        panel_ = new QLabel(nullptr, kPanelFlags);
        // The countdown ignores the mouse, so clicks pass through to what lies beneath it.
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
        panel_->setFixedSize(160, 160);
        // panel_ was just made as a QLabel, so this cast and the one below refer to that label.
        auto* label = static_cast<QLabel*>(panel_.data());
        label->setAlignment(Qt::AlignCenter);
        QFont font = label->font();
        font.setPixelSize(96);
        font.setBold(true);
        label->setFont(font);
    }
    static_cast<QLabel*>(panel_.data())->setText(QString::number(digit));
    QRect frame;
    // The digit is centred on the given display, else on the primary screen. With neither, the
    // frame stays an empty rectangle and the digit sits near the desktop's origin.
    if (display) {
        frame = display->frame;
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        frame = screen->geometry();
    }
    panel_->move(frame.center() - QPoint(panel_->width() / 2, panel_->height() / 2));
    panel_->show();
}

void StandInCountdown::hide() {
    if (panel_) panel_->hide();
}

void StandInAreaPicker::pick(const DisplayInfo& display, const std::optional<QRectF>& initial,
                             Done done) {
    // The panel keeps `done` and deletes itself on close, so nothing here holds it. Each pick
    // makes a new panel.
    auto* panel = new AreaPickerPanel(display, initial, std::move(done));
    panel->show();
    panel->activateWindow();
}

void WidgetRecorderNotices::alert(const QString& title, const QString& text) {
    QMessageBox box;
    box.setIcon(QMessageBox::Warning);
    box.setText(title);
    box.setInformativeText(text);
    // exec() blocks in a local event loop until the box is dismissed.
    box.exec();
}

void WidgetRecorderNotices::toast(const QString& text) {
    // Every toast uses the same warning symbol and colour.
    Toaster::shared().show(text, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void WidgetRecorderNotices::showMain() {
    // The first top-level widget whose object name is main is restored to its normal size, raised
    // and focused. Without such a widget, nothing happens.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("main")) {
            window->showNormal();
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

}  // namespace lumivid
