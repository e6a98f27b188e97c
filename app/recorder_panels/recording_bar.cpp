/*
 * Implements the floating recording bar. RecordingBarPanel is a frameless, always-on-top tool
 * window with two faces, one for choosing and one for recording, both built once and refilled by
 * refresh whenever the RecordingController emits changed. refresh sizes the panel for an optional
 * note card above the pill, then either swaps the faces directly or starts an animated change:
 * both faces are captured as pixmaps, painted by paintFaceChange while change_ runs, and replaced
 * by the live widgets in endFaceChange. placeFaces and updateShape keep geometry and the window
 * mask in step. RecordingBar creates the panel on its first show and reports the pill's place in
 * device pixels.
 */
#include "app/recorder_panels/recording_bar.h"

#include <QGuiApplication>
#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStringList>
#include <QWindow>

#include "app/polish/reduced_motion.h"
#include "app/polish/soft_shadow.h"
#include "app/recorder_panels/bar_controls.h"
#include "app/recorder/recording_controller.h"
#include "app/theme/chip_row.h"
#include "app/theme/fading_text.h"
#include "app/theme/fonts.h"
#include "app/theme/hex_string.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/platform_keys.h"
#include "app/theme/tally_light.h"
#include "app/theme/window_requests.h"
#include "core/model/time_format.h"
#include "platform/desktop/floating_window_hints.h"

namespace lumivid {

namespace {

using Kind = RecordingPhase::Kind;

// Between the paragraphs of the note's card: a device's note, then how to stop.
const QString kNoteBreak = QStringLiteral("\n\n");

// Order matters: chip index i picks kModes[i], the chip labels are built from this array, and
// refresh finds the selected chip by searching it.
constexpr RecordingMode kModes[] = {RecordingMode::display, RecordingMode::window, RecordingMode::area};
// Added on each side of a face's size hint to get the pill's width, then taken off again when the
// face is placed inside the pill.
constexpr qreal kPillSidePadding = 10;
constexpr int kHotKeyPadding = 8;
constexpr qreal kNoteRadius = 12;
// A flipped option's new look (symbol, fill and rim) arrives with this spring.
const Animation kToggleAnimation = Animation::spring(0.25, 0.8);

// A fixed width keeps the row from shifting as the text changes length, such as the timecode while
// it ticks.
QLabel* monoLabel(qreal size, QFont::Weight weight, int width, QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = Fonts::font(FontDesign::mono, size, weight);
    label->setFont(font);
    label->setFixedWidth(width);
    return label;
}

// Sets the colour through the palette's WindowText role, which QLabel uses for its text.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The source menu's line when it has nothing to offer: a desktop that has answered with no
// windows says so, rather than seeming to look for ever.
QString emptySourcesText(const RecordingController& controller) {
    // Only window mode, once sources have loaded, says there is nothing; in display or area mode,
    // or before loading, it still reads as looking.
    if (controller.sourcesLoaded() && controller.mode() == RecordingMode::window)
        return QStringLiteral("No windows to record");
    return QStringLiteral("Looking for sources…");
}

// For example, helpFor("Microphone", true) gives "Microphone: on".
QString helpFor(const QString& name, bool on) {
    return name + QStringLiteral(": ") + (on ? QStringLiteral("on") : QStringLiteral("off"));
}

// A source as the menu lists it: its name and, after a dash, its size or its window's title.
QString listedTitle(const CaptureSource& source) { return source.title + QStringLiteral(" — ") + source.subtitle; }

// Area mode shows the area's size in whole units, truncated by int(), so 1280.6 by 720 reads "1280
// × 720". Other modes show the selected source, or a prompt when no listed source matches the
// selection.
QString currentTitle(const RecordingController& c) {
    if (c.mode() == RecordingMode::area) {
        if (!c.area()) return QStringLiteral("Choose area");
        return QStringLiteral("%1 × %2").arg(int(c.area()->width())).arg(int(c.area()->height()));
    }
    for (const CaptureSource& source : c.sources()) {
        if (!c.selection() || source.kind != *c.selection()) continue;
        // Two windows of one program differ only by their titles: a window reads as it is listed.
        return source.kind.isDisplay() ? source.title : listedTitle(source);
    }
    return c.mode() == RecordingMode::window ? QStringLiteral("Choose window") : QStringLiteral("Choose screen");
}

// Display is the fallback after the switch, so any value not handled above also gets the display
// symbol.
QString modeSymbol(RecordingMode mode) {
    switch (mode) {
        case RecordingMode::window: return QStringLiteral("macwindow");
        case RecordingMode::area: return QStringLiteral("rectangle.dashed");
        case RecordingMode::display: break;
    }
    return QStringLiteral("display");
}

// A face's controls on a clear ground, for drawing it while it moves.
QPixmap faceImage(QWidget* face) {
    // The pixmap is sized in device pixels and tagged with the ratio, so it draws at the face's
    // logical size and stays sharp on dense screens.
    const qreal ratio = face->devicePixelRatioF();
    QPixmap picture(face->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    // Only DrawChildren: without DrawWindowBackground the face's own background is left out, so
    // the ground around the controls stays clear.
    face->render(&picture, {}, {}, QWidget::DrawChildren);
    return picture;
}

}  // namespace

// The Tool, frameless and stay-on-top flags make a floating bar. Both faces are built before the
// note label, and the refresh at the end fills them from the controller.
RecordingBarPanel::RecordingBarPanel(RecordingController& controller, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), controller_(&controller) {
    setObjectName(QStringLiteral("recordingBar"));
    setWindowTitle(QStringLiteral("Lumivid Recording Bar"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Starts at panelSize; after this, showNote changes only the height.
    setFixedSize(panelSize);
    // The panel takes keyboard focus so that Esc and Return reach keyPressEvent; the build methods
    // give every child NoFocus for the same reason.
    setFocusPolicy(Qt::StrongFocus);
    buildChoosingFace();
    buildRecordingFace();
    stopNote_ = new QLabel(this);
    stopNote_->setObjectName(QStringLiteral("stopNote"));
    stopNote_->setWordWrap(true);
    stopNote_->setFont(Fonts::font(FontDesign::text, 11, QFont::Medium));
    setTextColor(stopNote_, Ink::text());
    stopNote_->setFocusPolicy(Qt::NoFocus);
    stopNote_->hide();
    // Each frame of a face change reshapes the mask and repaints. Once the animation stops while a
    // picture is still held, endFaceChange brings back the live widgets.
    change_.setOnFrame([this] {
        updateShape();
        update();
        if (!change_.isRunning() && !entering_.isNull()) endFaceChange();
    });
    // The only path from the controller to the widgets: every change of state reaches refresh.
    connect(&controller, &RecordingController::changed, this, &RecordingBarPanel::refresh);
    refresh();
}

RecordingBarPanel::~RecordingBarPanel() = default;

void RecordingBarPanel::buildChoosingFace() {
    choosing_ = new QWidget(this);
    auto* row = new QHBoxLayout(choosing_);
    row->setContentsMargins(6, 0, 0, 0);
    row->setSpacing(10);

    auto* tally = new TallyLight(9, choosing_);
    row->addWidget(tally);

    chips_ = new ChipRow(choosing_);
    QStringList labels;
    for (RecordingMode mode : kModes) labels << modeText(mode).toUpper();
    chips_->setOptions(labels);
    chips_->setTint(Ink::accent());
    chips_->setFixedWidth(200);
    chips_->setToolTip(QStringLiteral("Record a whole screen, one window, or an area you draw"));
    // Indexes outside 0 to 2 are ignored, which keeps the lookup inside kModes' three entries.
    connect(chips_, &ChipRow::picked, this, [this](int index) {
        if (controller_ && index >= 0 && index < 3) controller_->setMode(kModes[index]);
    });
    row->addWidget(chips_);

    source_ = new MenuLabelButton(choosing_);
    source_->setFixedSize(168, 24);
    source_->setToolTip(QStringLiteral("Choose what to record"));
    connect(source_, &QAbstractButton::clicked, this, &RecordingBarPanel::openSourceMenu);
    row->addWidget(source_);

    row->addWidget(new BarDivider(24, choosing_));

    mic_ = new RoundSymbolButton(choosing_);
    camera_ = new RoundSymbolButton(choosing_);
    countdown_ = new RoundSymbolButton(choosing_);
    // All three toggles share one spring, so a flipped option's look settles the same way on each.
    for (RoundSymbolButton* toggle : {mic_, camera_, countdown_}) toggle->setAnimation(kToggleAnimation);
    connect(mic_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->setMicOn(!controller_->micOn());
    });
    connect(camera_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->setCameraOn(!controller_->cameraOn());
    });
    connect(countdown_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->setCountdownOn(!controller_->countdownOn());
    });
    row->addWidget(mic_);
    row->addWidget(camera_);
    row->addWidget(countdown_);

    row->addWidget(new BarDivider(24, choosing_));

    DarkButtonStyle recordStyle{DarkButtonStyle::Kind::record, DarkButtonStyle::Size::small};
    record_ = new MarkedButton(QStringLiteral("Record"), MarkedButton::Mark::dot, 8, recordStyle, choosing_);
    // NoFocus; Return reaches this button through keyPressEvent instead.
    record_->setFocusPolicy(Qt::NoFocus);
    connect(record_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->start();
    });
    row->addWidget(record_);

    // Takes the record button's place during a countdown; refresh shows one or the other, never
    // both.
    digit_ = new NumericText({}, choosing_);
    digit_->setFont(Fonts::font(FontDesign::mono, 18, QFont::Bold));
    digit_->setFixedWidth(84);
    // The whole height of the pill, so a rolling digit is not cut off just above and below it.
    digit_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    digit_->setAlignment(Qt::AlignCenter);
    digit_->setColor(Ink::text());
    digit_->setAnimation(Animation::spring(0.3, 0.825));
    digit_->setToolTip(QStringLiteral("Starting… press Esc to cancel"));
    row->addWidget(digit_);

    HoverButtonStyle closeStyle;
    closeStyle.cornerRadius = 12;
    closeStyle.padding = 6;
    close_ = new HoverButton({}, QStringLiteral("xmark"), closeStyle, choosing_);
    close_->setLabelFont(Fonts::font(FontDesign::text, 10, QFont::Bold));
    close_->setToolTip(QStringLiteral("Close (Esc)"));
    close_->setFocusPolicy(Qt::NoFocus);
    connect(close_, &QAbstractButton::clicked, this, &RecordingBarPanel::closeBar);
    row->addWidget(close_);
    // Direct children only; this leaves focus on the panel for its own key handling.
    for (QWidget* w : choosing_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setFocusPolicy(Qt::NoFocus);
}

void RecordingBarPanel::buildRecordingFace() {
    recording_ = new QWidget(this);
    auto* row = new QHBoxLayout(recording_);
    row->setContentsMargins(8, 0, kHotKeyPadding, 0);
    row->setSpacing(14);

    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    recordingTally_ = new TallyLight(10, recording_);
    status->addWidget(recordingTally_);
    state_ = new FadingText(recording_);
    QFont stateFont = Fonts::font(FontDesign::mono, 10.5, QFont::Bold);
    stateFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    state_->setFont(stateFont);
    // A fixed width keeps the row still when the text switches among REC, PAUSED and SAVING.
    state_->setFixedWidth(54);
    status->addWidget(state_);
    row->addLayout(status);

    time_ = monoLabel(17, QFont::DemiBold, 96, recording_);
    row->addWidget(time_);

    // Starts hidden; refresh shows it only when the controller reports a loss to show.
    deviceLoss_ = new DeviceLossNote(recording_);
    deviceLoss_->hide();
    row->addWidget(deviceLoss_);

    row->addWidget(new BarDivider(24, recording_));

    pause_ = new RoundSymbolButton(recording_);
    connect(pause_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->togglePause();
    });
    row->addWidget(pause_);

    DarkButtonStyle stopStyle{DarkButtonStyle::Kind::record, DarkButtonStyle::Size::small};
    stop_ = new MarkedButton(QStringLiteral("Stop"), MarkedButton::Mark::square, 8, stopStyle, recording_);
    connect(stop_, &QAbstractButton::clicked, this, [this] {
        if (controller_) controller_->stop();
    });
    row->addWidget(stop_);

    // Only a hint of the hot key, in plain dim letters: nothing here can be pressed.
    hotKeyHint_ = new QLabel(recording_);
    hotKeyHint_->setFont(Fonts::font(FontDesign::mono, 10.5, QFont::Medium));
    setTextColor(hotKeyHint_, Ink::text3());
    row->addWidget(hotKeyHint_);
    for (QWidget* w : recording_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setFocusPolicy(Qt::NoFocus);
}

// Saving keeps the recording face; countdown, choosing and a missing controller give the choosing
// face.
bool RecordingBarPanel::showsRecordingFace() const {
    if (!controller_) return false;
    return controller_->phase().is(Kind::recording) || controller_->phase().is(Kind::finishing);
}

// Fills both faces on every call, whichever one is showing, so a face is already current when it
// is pictured for a change.
void RecordingBarPanel::refresh() {
    if (!controller_) return;
    const RecordingController& c = *controller_;
    const bool recordingFace = showsRecordingFace();
    // An animated change needs a face laid out before (laidOut_ is empty on the first refresh), a
    // different face now, and a visible panel; otherwise the faces just switch.
    const bool changesFace = laidOut_ && *laidOut_ != recordingFace && isVisible();
    laidOut_ = recordingFace;

    // Choosing face.
    chips_->setSelectedIndex(int(std::find(std::begin(kModes), std::end(kModes), c.mode()) - std::begin(kModes)));
    source_->setLabel(modeSymbol(c.mode()), currentTitle(c));
    mic_->setLook(c.micOn() ? QStringLiteral("mic.fill") : QStringLiteral("mic.slash"), c.micOn());
    mic_->setToolTip(helpFor(QStringLiteral("Microphone"), c.micOn()));
    camera_->setLook(c.cameraOn() ? QStringLiteral("video.fill") : QStringLiteral("video.slash"), c.cameraOn());
    camera_->setToolTip(helpFor(QStringLiteral("Camera bubble"), c.cameraOn()));
    countdown_->setLook(QStringLiteral("timer"), c.countdownOn());
    countdown_->setToolTip(helpFor(QStringLiteral("3-2-1 countdown"), c.countdownOn()));
    const bool counting = c.phase().is(Kind::countdown);
    if (counting) {
        // The first digit of a countdown appears as it is; the next ones roll down to it.
        const QString digit = QString::number(c.phase().digit);
        if (digit_->isHidden())
            digit_->showText(digit);
        else
            digit_->setText(digit, NumericText::Count::down);
    }
    // Record and the countdown digit trade places, so exactly one of them shows.
    record_->setVisible(!counting);
    digit_->setVisible(counting);
    record_->setEnabled(c.canStart());
    record_->setToolTip(c.mode() == RecordingMode::area && !c.area() ? QStringLiteral("Choose an area first")
                                                                     : QStringLiteral("Start recording (Return)"));

    // Recording face.
    const bool finishing = c.phase().is(Kind::finishing);
    // Lit only while recording and not paused; a paused recording and finishing both leave it
    // dark.
    recordingTally_->setOn(!c.isPaused() && c.phase().is(Kind::recording));
    // SAVING wins over PAUSED, so a recording stopped while paused reads SAVING in the tally
    // colour, not the warning colour.
    state_->setText(finishing      ? QStringLiteral("SAVING")
                    : c.isPaused() ? QStringLiteral("PAUSED")
                                   : QStringLiteral("REC"),
                    c.isPaused() && !finishing ? Ink::warn() : Ink::tally());
    time_->setText(QString::fromStdString(timecode(c.elapsed())));
    setTextColor(time_, c.isPaused() ? Ink::text2() : Ink::text());
    pause_->setLook(c.isPaused() ? QStringLiteral("play.fill") : QStringLiteral("pause.fill"), true);
    pause_->setToolTip(c.isPaused() ? QStringLiteral("Resume")
                                    : QStringLiteral("Pause — nothing is recorded until you resume"));
    pause_->setEnabled(!finishing);
    // The pill grows by the note while a device is gone or missing: the user should not find
    // out only from a silent movie.
    const DeviceLoss& loss = c.deviceLoss();
    deviceLoss_->setLoss(loss.symbol(), loss.shortText());
    deviceLoss_->setToolTip(loss.details());
    deviceLoss_->setVisible(loss.shown());
    stop_->setEnabled(!finishing);
    // The key only where the desktop bound one: a hint of a key that does nothing misleads.
    const QString key = c.hotKeyText();
    hotKeyHint_->setText(key);
    hotKeyHint_->setVisible(!key.isEmpty());
    stop_->setToolTip(key.isEmpty() ? QStringLiteral("Stop and open the editor")
                                    : QStringLiteral("Stop and open the editor (%1)").arg(key));
    const auto mark = finishing ? MarkedButton::Mark::spinner : MarkedButton::Mark::square;
    // The mark is set only when it differs, so repeated refreshes leave the current one alone.
    if (stop_->mark() != mark) stop_->setMark(mark);

    // Above the choosing face: a device switched on that is not there, then how to stop
    // without the bar.
    QStringList notes;
    // Notes show only on the choosing face. Empty ones are dropped so no blank paragraph appears,
    // and an empty join hides the card.
    if (!recordingFace) notes << c.deviceNote() << c.stopNote();
    notes.removeAll(QString());
    showNote(notes.join(kNoteBreak));

    // The faces are pictured for their change only now, with every text as it is: pictured
    // before, the recording face came in showing the last recording's length.
    if (changesFace) {
        startFaceChange(recordingFace);
    } else if (!isChangingFace()) {
        choosing_->setVisible(!recordingFace);
        recording_->setVisible(recordingFace);
    }
    // Placed on every refresh, since texts change the faces' size hints and so the pill's width.
    placeFaces();
}

QRect RecordingBarPanel::pillRect() const { return pillRectFor(showsRecordingFace()); }

// The width comes from the face's size hint, so it follows texts such as the source title. For
// example, if a note grows the panel to panelSize height plus 80, top becomes 80 + (panelSize
// height - pillHeight) / 2, keeping the pill in the bottom band.
QRect RecordingBarPanel::pillRectFor(bool recordingFace) const {
    QWidget* face = recordingFace ? recording_ : choosing_;
    const int width = face->sizeHint().width() + int(2 * kPillSidePadding);
    // At the bottom of the panel, which grows upwards by the note above it.
    const int top = height() - panelSize.height() + (panelSize.height() - pillHeight) / 2;
    return QRect((panelSize.width() - width) / 2, top, width, pillHeight);
}

// The card runs from the top of the panel to noteGap above the bottom band, and is as wide as the
// choosing pill whatever face shows.
std::optional<QRect> RecordingBarPanel::noteRect() const {
    if (stopNote_->isHidden()) return std::nullopt;
    const int width = pillRectFor(false).width();
    return QRect((panelSize.width() - width) / 2, 0, width, height() - panelSize.height() - noteGap);
}

// The new height is the bottom band plus the wrapped text's height, padding above and below, and
// the gap; text 40 high therefore adds 40 + 2 × notePadding + noteGap. An empty note leaves the
// old text in the hidden label.
void RecordingBarPanel::showNote(const QString& note) {
    if (!note.isEmpty()) stopNote_->setText(note);
    stopNote_->setVisible(!note.isEmpty());
    int height = panelSize.height();
    if (!note.isEmpty()) {
        const int textWidth = pillRectFor(false).width() - 2 * notePadding;
        height += stopNote_->heightForWidth(textWidth) + 2 * notePadding + noteGap;
    }
    // An unchanged height returns early, so repeated refreshes do not move the window.
    if (height == this->height()) return;
    // The pill keeps its place on the screen; the panel grows or shrinks above it.
    const int bottom = y() + this->height();
    setFixedSize(panelSize.width(), height);
    move(x(), bottom - height);
}

// Both faces are placed every time, the hidden one too, so either is ready to be pictured or
// shown.
void RecordingBarPanel::placeFaces() {
    for (bool recordingFace : {false, true}) {
        QWidget* face = recordingFace ? recording_ : choosing_;
        face->setGeometry(pillRectFor(recordingFace).adjusted(int(kPillSidePadding), 0, -int(kPillSidePadding), 0));
    }
    if (const std::optional<QRect> card = noteRect())
        stopNote_->setGeometry(card->adjusted(notePadding, notePadding, -notePadding, -notePadding));
    updateShape();
    update();
}

// The faces trade places as pictures: the leaving one fades and grows (the choosing face) or
// shrinks (the recording face) while the other comes the opposite way, and the pill's width
// follows. With less motion they only cross-fade.
void RecordingBarPanel::startFaceChange(bool toRecording) {
    // A change still under way ends first, leaving its face in place.
    change_.jumpTo(0.0);
    QWidget* leaving = toRecording ? choosing_ : recording_;
    QWidget* entering = toRecording ? recording_ : choosing_;
    // The start of the width interpolation in pillNow, taken from the face that is leaving.
    leavingPill_ = pillRectFor(!toRecording);
    placeFaces();
    // Activating the layout puts the hidden face's children in place before it is rendered into a
    // picture.
    if (auto* layout = entering->layout()) layout->activate();
    leaving_ = faceImage(leaving);
    entering_ = faceImage(entering);
    // Both live faces are hidden; only the pictures are painted until endFaceChange.
    leaving->hide();
    entering->hide();
    toRecording_ = toRecording;
    // With reduced motion an eased tween is used instead of a spring, matching paintFaceChange,
    // which then skips the scaling.
    change_.animateTo(1.0, reducedMotion() ? Animation::easeInOut(0.2) : Animation::spring(0.38, 0.84));
}

// Clearing entering_ stops the frame callback from calling this again; the face shown is the one
// for the latest direction.
void RecordingBarPanel::endFaceChange() {
    leaving_ = {};
    entering_ = {};
    choosing_->setVisible(!toRecording_);
    recording_->setVisible(toRecording_);
    placeFaces();
}

// Only the width is interpolated and the pill stays centred. Going from 500 to 700 at p 0.5 gives
// 600 wide, with its left edge at (panelSize.width() - 600) / 2. Unlike paintFaceChange, p is not
// clamped here.
QRectF RecordingBarPanel::pillNow() const {
    if (!isChangingFace()) return pillRect();
    const double p = change_.value();
    const QRectF from(leavingPill_);
    const QRectF to(pillRectFor(toRecording_));
    const double width = from.width() + (to.width() - from.width()) * p;
    return {(panelSize.width() - width) / 2, to.top(), width, to.height()};
}

void RecordingBarPanel::paintFaceChange(QPainter& painter) {
    // Clamped so that the opacities below stay between 0 and 1.
    const double p = std::clamp(change_.value(), 0.0, 1.0);
    const bool plain = reducedMotion();
    const auto draw = [&](const QPixmap& face, double opacity, double scale) {
        if (face.isNull() || opacity <= 0) return;
        const QSizeF size = face.deviceIndependentSize();
        const QPointF centre = pillNow().center();
        painter.save();
        painter.setOpacity(opacity);
        painter.translate(centre);
        if (!plain) painter.scale(scale, scale);
        painter.drawPixmap(QPointF(-size.width() / 2, -size.height() / 2), face);
        painter.restore();
    };
    // Both faces stay inside the pill as it changes width.
    QPainterPath pill;
    const QRectF shape = pillNow();
    pill.addRoundedRect(shape, shape.height() / 2, shape.height() / 2);
    painter.setClipPath(pill);
    // Going to recording, the choosing face grows to 1.04 as it fades while the recording face
    // grows from 0.92 to 1; going back, the recording face shrinks to 0.92 and the choosing face
    // settles from 1.04. At p 0.5 toward recording, the leaving face is drawn at 1.02 and the
    // entering one at 0.96, each at opacity 0.5.
    const double leavingScale = toRecording_ ? 1.04 : 0.92;
    const double enteringScale = toRecording_ ? 0.92 : 1.04;
    draw(leaving_, 1.0 - p, 1.0 + (leavingScale - 1.0) * p);
    draw(entering_, p, enteringScale + (1.0 - enteringScale) * p);
}

void RecordingBarPanel::updateShape() {
    // Without a compositor the clear corners would show black: the window takes the pill's
    // shape instead (and goes without its shadow).
    if (compositorRunning()) {
        // With a compositor the mask is set to an empty region, and the panel's clear parts rely
        // on the translucent background.
        setWindowMask(*this, QRegion());
        return;
    }
    QPainterPath capsule;
    const QRectF pill = pillNow();
    capsule.addRoundedRect(pill, pill.height() / 2.0, pill.height() / 2.0);
    if (const std::optional<QRect> card = noteRect()) capsule.addRoundedRect(*card, kNoteRadius, kNoteRadius);
    // The mask is the pill plus any note card, turned into a polygon, so its rounded edges are
    // stepped rather than antialiased.
    setWindowMask(*this, QRegion(capsule.toFillPolygon().toPolygon()));
}

// showNote changes the height, and the bottom band and card are measured from it, so the faces are
// placed again.
void RecordingBarPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeFaces();
}

void RecordingBarPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = pillNow();
    const qreal radius = pill.height() / 2;
    const QColor shadowColor(0, 0, 0, 128);
    // The shadow image is rebuilt only when the pill's size, radius or the other parameters no
    // longer match, which happens on each frame while the pill changes width.
    if (!shadow_ || !shadow_->matches(pill.size(), radius, 16, shadowColor))
        shadow_ = std::make_unique<SoftShadow>(pill.size(), radius, 16, shadowColor);
    // The shadow's margin is taken off so it centres on the pill, then it is moved 8 down.
    painter.drawImage(pill.topLeft() + QPointF(-shadow_->margin(), 8 - shadow_->margin()), shadow_->image());
    if (const std::optional<QRect> card = noteRect()) {
        paintPanelCard(painter, QRectF(*card), kNoteRadius, 0.97);
        // On the screen, as far as the window system tells: drawn into a window it shows.
        if (const QWindow* window = windowHandle(); window && window->isExposed()) noteDrawn_ = stopNote_->text();
    }
    paintPanelCard(painter, pill, radius, 0.97);
    // The face pictures are painted after the pill's card so they lie on top of it.
    if (isChangingFace()) paintFaceChange(painter);
}

QString RecordingBarPanel::sourceTitle() const { return source_->title(); }
QString RecordingBarPanel::sourceSymbol() const { return source_->shownSymbol(); }

// A new menu is made on each click and deleted when it closes. Each action captures its source's
// kind by value, so it still works if the controller's list changes.
void RecordingBarPanel::openSourceMenu() {
    if (!controller_) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // A disabled line, so an empty menu still says why it is empty.
    if (controller_->sources().empty()) menu->addAction(emptySourcesText(*controller_))->setEnabled(false);
    for (const CaptureSource& source : controller_->sources()) {
        QAction* item = menu->addAction(listedTitle(source), this, [this, kind = source.kind] {
            if (controller_) controller_->setSelection(kind);
        });
        // The source the bar records now carries the check.
        item->setCheckable(true);
        item->setChecked(controller_->selection() && *controller_->selection() == source.kind);
    }
    if (controller_->mode() == RecordingMode::area) {
        menu->addSeparator();
        menu->addAction(QStringLiteral("Choose Area…"), this, [this] {
            if (controller_) controller_->chooseArea();
        });
    }
    // Pops up at the bottom-left corner of the source button.
    menu->popup(source_->mapToGlobal(QPoint(0, source_->height())));
}

// Cancels any countdown first. If the phase is then choosing, the controller's toggle handles
// closing; in every other phase the panel only hides.
void RecordingBarPanel::closeBar() {
    if (!controller_) return;
    if (controller_->phase().is(Kind::countdown)) controller_->cancelCountdown();
    if (controller_->phase().is(Kind::choosing))
        controller_->toggle();
    else
        hide();
}

void RecordingBarPanel::keyPressEvent(QKeyEvent* event) {
    if (!controller_) return;
    switch (event->key()) {
        // Esc goes to the controller's toggle in every phase, not only while choosing.
        case Qt::Key_Escape: controller_->toggle(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only bare Return or keypad Enter; with other modifiers the key goes on to QWidget.
            // The click happens only on the choosing face with Record showing and enabled, so
            // Return does nothing during a countdown or a recording.
            if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
                if (!showsRecordingFace() && !record_->isHidden() && record_->isEnabled()) record_->click();
                return;
            }
            break;
        default: break;
    }
    QWidget::keyPressEvent(event);
}

// Dragging the background moves the bar; it stays where it is let go.
void RecordingBarPanel::mousePressEvent(QMouseEvent* event) {
    // The offset from the frame's corner is kept so the bar moves with the cursor without jumping
    // to it.
    if (event->button() == Qt::LeftButton) dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void RecordingBarPanel::mouseMoveEvent(QMouseEvent* event) {
    // Moves only after a left press was recorded and while the left button is still held.
    if (dragOffset_ && (event->buttons() & Qt::LeftButton)) move(event->globalPosition().toPoint() - *dragOffset_);
}

void RecordingBarPanel::mouseReleaseEvent(QMouseEvent*) { dragOffset_.reset(); }

RecordingBar::RecordingBar() = default;

// QPointer reads null if the panel was already deleted elsewhere, so this never deletes it twice.
RecordingBar::~RecordingBar() { delete panel_.data(); }

void RecordingBar::attach(RecordingController* controller) { controller_ = controller; }

// The panel is made on the first call, centred on the primary screen's usable area and bottomGap
// above its bottom. Later calls keep wherever the user dragged it.
void RecordingBar::show() {
    if (!controller_) return;
    if (!panel_) {
        panel_ = new RecordingBarPanel(*controller_);
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect usable = screen->availableGeometry();
            panel_->move(usable.x() + (usable.width() - RecordingBarPanel::panelSize.width()) / 2,
                         usable.y() + usable.height() - RecordingBarPanel::bottomGap - panel_->height());
        }
    }
    panel_->refresh();
    if (!panel_->isVisible()) {
        // winId forces a native window, so windowHandle exists for keepOnEveryWorkspace before
        // show; the call is repeated after show.
        panel_->winId();
        keepOnEveryWorkspace(panel_->windowHandle());
        panel_->show();
        keepOnEveryWorkspace(panel_->windowHandle());
    }
    // Raised, activated and focused so that Esc and Return reach keyPressEvent.
    raiseWindow(*panel_);
    panel_->activateWindow();
    panel_->setFocus();
}

// The pill in global coordinates, scaled by the device pixel ratio. For example, a pill at (100,
// 900), 600 by 48, with ratio 2 gives (200, 1800), 1200 by 96.
std::optional<QRect> RecordingBar::place() const {
    if (!panel_) return std::nullopt;
    // The pill: the rest of the panel is clear.
    const QRect pill = panel_->pillRect();
    const QRect points(panel_->mapToGlobal(pill.topLeft()), pill.size());
    const qreal ratio = panel_->devicePixelRatioF();
    return QRect(qRound(points.x() * ratio), qRound(points.y() * ratio), qRound(points.width() * ratio),
                 qRound(points.height() * ratio));
}

// The note must match one whole paragraph of the text last drawn while exposed, split on the same
// break; an empty note never counts.
bool RecordingBarPanel::drewNote(const QString& note) const {
    return !note.isEmpty() && noteDrawn_.split(kNoteBreak).contains(note);
}

bool RecordingBar::showedNote(const QString& note) const {
    return panel_ && panel_->drewNote(note);
}

// Returns at once when there is no panel or it is already hidden, so no wait happens then.
void RecordingBar::hide() {
    if (!panel_ || !panel_->isVisible()) return;
    panel_->hide();
    // Off the screen once this returns: what is taken of the screen next (the area picker's
    // still) must not keep a trace of the bar.
    waitUntilOffScreen(panel_->windowHandle());
}

}  // namespace lumivid
