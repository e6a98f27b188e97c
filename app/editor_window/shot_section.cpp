/*
 * Shows the inspector for the storyboard's selected shot, or a hint when no shot is selected, and
 * turns its buttons, chips, slider and switch into model edits. refresh() runs at construction and
 * on every reel write or selection change. It reads the selected shot, fills the shot face through
 * showShot() and, when the face changes while the section is visible, fades from a snapshot of the
 * old face to the new one. The faces sit in no layout: place() sizes the current face and offsets
 * it during the entry animation. The refreshing_ flag stops showShot's own control updates from
 * writing back to the model.
 */
#include "app/editor_window/shot_section.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/editor/editor_model.h"
#include "app/editor/shot_texts.h"
#include "app/editor_window/panel_layouts.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/with_motion.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/plain_label.h"
#include "app/theme/space.h"
#include "app/theme/switch_row.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

// A shot's scale or rate lights a chip only when it lies within kChipMatch of that chip's value;
// otherwise no chip is selected.
const std::vector<double> kZoomOptions{1.0, 1.5, 2.0, 2.5, 3.0};
const std::vector<double> kSpeedOptions{1.0, 1.5, 2.0, 4.0, 8.0};
// The fine zoom slider works in hundredths of a level; its values are kept to tenths.
constexpr int kSliderMin = 120;
constexpr int kSliderMax = 350;
// This allows for floating-point drift in stored values: a rate of 1.995 still lights the 2× chip.
constexpr double kChipMatch = 0.01;
// The distance that each chevron moves an edge.
constexpr double kNudgeSeconds = 0.1;

// Returns the first option within kChipMatch of the value. Neighbouring options here lie at least
// 0.5 apart, so at most one can match.
std::optional<int> optionNear(const std::vector<double>& options, double value) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (std::abs(options[i] - value) <= kChipMatch) return int(i);
    }
    return std::nullopt;
}

// An icon-only button. It has no label, so the help text serves as both the tooltip and the
// accessible name.
HoverButton* symbolButton(const QString& symbol, qreal size, HoverButtonStyle style, const QString& help,
                          QWidget* parent) {
    auto* button = new HoverButton(QString(), symbol, style, parent);
    button->setLabelFont(Fonts::font(FontDesign::text, size, QFont::Bold));
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

// A caption row: the tracked caption at the left, its figure at the right.
QWidget* captionRow(const QString& caption, MonoValue* value, QWidget* parent) {
    // Callers create the value widget without a parent; it is adopted here.
    auto* line = new QWidget(parent);
    auto* layout = flatRow(line, 6);
    layout->addWidget(new TrackedLabel(caption, Ink::text3(), line));
    layout->addStretch(1);
    value->setParent(line);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(value);
    return line;
}

// The selected shot's face wears a faint violet wash that fades out downwards.
class ShotFace : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The wash runs from 0.10 alpha at the top to fully clear at the bottom.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient wash(0, 0, 0, height());
        QColor top = Ink::violet();
        top.setAlphaF(0.10f);
        QColor bottom = Ink::violet();
        bottom.setAlphaF(0.0f);
        wash.setColorAt(0, top);
        wash.setColorAt(1, bottom);
        painter.fillRect(rect(), wash);
    }
};

}  // namespace

ShotSection::ShotSection(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    // The height comes from heightForWidth of the current face, not from stretching in the parent.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    emptyFace_ = buildEmptyFace();
    shotFace_ = buildShotFace();
    // The faces are placed by hand: a face whose parts show or hide asks the section to resize.
    emptyFace_->installEventFilter(this);
    shotFace_->installEventFilter(this);
    pivora::demoAnchor(this, QStringLiteral("shotPanel"));

    // Each frame re-places the face and repaints the leaving snapshot. When the animation ends,
    // the snapshot is dropped and the opacity effect removed, so the settled face draws without an
    // effect.
    enter_.setOnFrame([this] {
        place();
        update();
        if (enter_.isRunning()) return;
        leaving_ = QPixmap();
        if (enterFade_) {
            face()->setGraphicsEffect(nullptr);
            enterFade_ = nullptr;
        }
    });

    connect(&model_.reel(), &ReelEdit::written, this, &ShotSection::refresh);
    connect(&model_.reel(), &ReelEdit::selectionChanged, this, &ShotSection::refresh);
    // Playhead moves only re-check whether Split is allowed; they do not refill the face.
    connect(&model_.clock(), &PlaybackClock::timeChanged, this, &ShotSection::refreshSplit);
    refresh();
}

ShotSection::~ShotSection() = default;

QWidget* ShotSection::buildEmptyFace() {
    auto* face = new QWidget(this);
    auto* layout = flatRow(face, 10);
    layout->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));
    layout->addWidget(new SymbolView(QStringLiteral("rectangle.split.3x1"), Ink::text3(), 15, face), 0,
                      Qt::AlignVCenter);
    auto* words = new QWidget(face);
    auto* stack = flatColumn(words, 2);
    stack->addWidget(plainLabel(QStringLiteral("No shot selected"), Typo::headline(), Ink::text2(), words));
    stack->addWidget(wrappingLabel(QStringLiteral("Pick a card in the storyboard to zoom, speed up or cut it."),
                                   Typo::small(), Ink::text3(), words));
    layout->addWidget(words, 1);
    return face;
}

QWidget* ShotSection::buildShotFace() {
    auto* face = new ShotFace(this);
    auto* layout = flatColumn(face, 14);
    layout->setContentsMargins(int(Space::l), int(Space::l), int(Space::l), int(Space::l));

    auto* header = new QWidget(face);
    auto* headerRow = flatRow(header, 8);
    title_ = plainLabel(QString(), Fonts::font(FontDesign::text, 20, QFont::DemiBold), Ink::text(), header);
    headerRow->addWidget(title_, 0, Qt::AlignBottom);
    QFont tagFont = Fonts::font(FontDesign::mono, 10, QFont::Bold);
    tagFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    kind_ = plainLabel(QString(), tagFont, Ink::text3(), header);
    // Sits on the title's baseline rather than centred on its taller line.
    kind_->setContentsMargins(0, 0, 0, 3);
    headerRow->addWidget(kind_, 0, Qt::AlignBottom);
    headerRow->addStretch(1);
    deselect_ =
        symbolButton(QStringLiteral("xmark"), 10, HoverButtonStyle{6, 4}, QStringLiteral("Deselect (Esc)"), header);
    // Selecting nothing makes the selection-change signal bring refresh() back to the empty face.
    connect(deselect_, &QAbstractButton::clicked, this,
            [this] { withMotion([this] { model_.select(std::nullopt, false); }); });
    headerRow->addWidget(deselect_, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    auto* edges = new QWidget(face);
    auto* edgeRow = flatRow(edges, 6);
    // buildEdge fills in the in_ and out_ members through the reference, so showShot and
    // nudgeButton can reach their buttons and value.
    edgeRow->addWidget(buildEdge(QStringLiteral("In"), in_, false));
    edgeRow->addWidget(new SymbolView(QStringLiteral("arrow.right"), Ink::text3(), 9, edges), 0, Qt::AlignBottom);
    edgeRow->addWidget(buildEdge(QStringLiteral("Out"), out_, true));
    edgeRow->addStretch(1);
    auto* plays = new QWidget(edges);
    auto* playsColumn = flatColumn(plays, 1);
    playsColumn->addWidget(new TrackedLabel(QStringLiteral("Plays"), Ink::text3(), plays), 0, Qt::AlignRight);
    plays_ = new MonoValue(QString(), 12, Ink::text(), plays);
    plays_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    playsColumn->addWidget(plays_, 0, Qt::AlignRight);
    edgeRow->addWidget(plays);
    layout->addWidget(edges);

    cutBlock_ = new QWidget(face);
    auto* cutColumn = flatColumn(cutBlock_, 14);
    cutColumn->addWidget(
        wrappingLabel(QStringLiteral("This shot is left out of the video."), Typo::small(), Ink::text2(), cutBlock_));
    restore_ =
        new DarkButton(QStringLiteral("Restore Shot"),
                       DarkButtonStyle{DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::regular}, cutBlock_);
    restore_->setSymbol(QStringLiteral("arrow.uturn.backward"));
    connect(restore_, &QAbstractButton::clicked, this, [this] {
        // Every action checks shot_, because the shot face can still receive a click while the
        // selection is empty.
        if (shot_) model_.restoreShot(*shot_);
    });
    cutColumn->addWidget(restore_, 0, Qt::AlignLeft);
    layout->addWidget(cutBlock_);

    // The block pointers are kept so that showShot can show or hide each block by shot kind.
    layout->addWidget(framingBlock_ = buildFraming());
    layout->addWidget(speedBlock_ = buildSpeed());
    layout->addWidget(actionRow_ = buildActions());
    return face;
}

QWidget* ShotSection::buildEdge(const QString& title, Edge& edge, bool outEdge) {
    auto* block = new QWidget(this);
    auto* stack = flatColumn(block, 1);
    stack->addWidget(new TrackedLabel(title, Ink::text3(), block));
    auto* line = new QWidget(block);
    auto* lineRow = flatRow(line, 2);
    const HoverButtonStyle style{3, 3};
    edge.earlier = symbolButton(QStringLiteral("chevron.left"), 8, style, QStringLiteral("0.1s earlier"), line);
    edge.value = new MonoValue(QString(), 11.5, Ink::text(), line);
    edge.later = symbolButton(QStringLiteral("chevron.right"), 8, style, QStringLiteral("0.1s later"), line);
    connect(edge.earlier, &QAbstractButton::clicked, this, [this, outEdge] { nudge(outEdge, -kNudgeSeconds); });
    connect(edge.later, &QAbstractButton::clicked, this, [this, outEdge] { nudge(outEdge, kNudgeSeconds); });
    lineRow->addWidget(edge.earlier);
    lineRow->addWidget(edge.value);
    lineRow->addWidget(edge.later);
    stack->addWidget(line);
    return block;
}

QWidget* ShotSection::buildFraming() {
    auto* block = new QWidget(this);
    auto* stack = flatColumn(block, 7);
    // The value has no parent yet; captionRow adopts it.
    framingValue_ = new MonoValue(QString(), 11.5, Ink::text2());
    stack->addWidget(captionRow(QStringLiteral("Framing"), framingValue_, block));

    zoomChips_ = new ChipRowOf<double>(block);
    // Level 1.0 reads "WIDE"; every other level uses scaleText.
    zoomChips_->setOptions(
        kZoomOptions, [](double value) { return value == 1.0 ? QStringLiteral("WIDE") : scaleText(value); },
        [](double value) { return QStringLiteral("zoom-") + decimalText(value); });
    zoomChips_->setTint(Ink::accent());
    zoomChips_->onPick([this](double value) {
        if (shot_) model_.setZoom(value, *shot_);
    });
    stack->addWidget(zoomChips_);

    zoomSlider_ = new QSlider(Qt::Horizontal, block);
    zoomSlider_->setRange(kSliderMin, kSliderMax);
    zoomSlider_->setAccessibleName(QStringLiteral("Zoom level"));
    connect(zoomSlider_, &QSlider::valueChanged, this, &ShotSection::slideZoom);
    // A drag of the knob is one gesture from press to release.
    connect(zoomSlider_, &QSlider::sliderPressed, this, [this] { model_.beginGesture(QStringLiteral("Zoom")); });
    // The release commits the gesture that the press began, so a whole drag is one step.
    connect(zoomSlider_, &QSlider::sliderReleased, this, [this] { model_.commit(); });
    stack->addWidget(zoomSlider_);

    follow_ = new SwitchRow(QStringLiteral("Follow the pointer"), std::nullopt, block);
    connect(follow_, &QAbstractButton::toggled, this, [this](bool on) {
        // showShot's setChecked emits toggled. Without this guard, merely showing a shot would
        // record a settings edit.
        if (refreshing_) return;
        // Reel-wide, and one step like every other switch of the panel.
        model_.edit([on](ProjectSettings& settings) { settings.followCursor = on; });
    });
    stack->addWidget(follow_);
    return block;
}

QWidget* ShotSection::buildSpeed() {
    auto* block = new QWidget(this);
    auto* stack = flatColumn(block, 7);
    speedValue_ = new MonoValue(QString(), 11.5, Ink::text2());
    stack->addWidget(captionRow(QStringLiteral("Speed"), speedValue_, block));
    speedChips_ = new ChipRowOf<double>(block);
    speedChips_->setOptions(kSpeedOptions, &speedChipText,
                            [](double value) { return QStringLiteral("speed-") + decimalText(value); });
    speedChips_->setTint(Ink::speed());
    speedChips_->onPick([this](double value) {
        if (shot_) model_.setSpeed(value, *shot_);
    });
    stack->addWidget(speedChips_);
    return block;
}

QWidget* ShotSection::buildActions() {
    auto* block = new QWidget(this);
    auto* layout = flatRow(block, 8);
    const DarkButtonStyle secondary{DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small};
    split_ = new DarkButton(QStringLiteral("Split"), secondary, block);
    split_->setSymbol(QStringLiteral("scissors.badge.ellipsis"));
    split_->setToolTip(QStringLiteral("Split this shot at the playhead (B)"));
    // The playhead supplies the position, so no shot is passed. refreshSplit keeps this button
    // disabled where a split would leave a piece that is too short.
    connect(split_, &QAbstractButton::clicked, this, [this] { model_.splitAtPlayhead(); });
    join_ = new DarkButton(QStringLiteral("Join"), secondary, block);
    join_->setSymbol(QStringLiteral("rectangle.compress.vertical"));
    join_->setToolTip(QStringLiteral("Make the next shot part of this one"));
    connect(join_, &QAbstractButton::clicked, this, [this] {
        if (shot_) model_.joinWithNext(*shot_);
    });
    cut_ = new DarkButton(QStringLiteral("Cut"),
                          DarkButtonStyle{DarkButtonStyle::Kind::danger, DarkButtonStyle::Size::small}, block);
    cut_->setSymbol(QStringLiteral("scissors"));
    cut_->setToolTip(QStringLiteral("Leave this shot out (C or Backspace)"));
    pivora::demoAnchor(cut_, QStringLiteral("cutShot"));
    connect(cut_, &QAbstractButton::clicked, this, [this] {
        if (shot_) model_.cutShot(*shot_);
    });
    layout->addWidget(split_);
    layout->addWidget(join_);
    layout->addStretch(1);
    layout->addWidget(cut_);
    return block;
}

// True exactly while a shot is selected, because face() picks the shot face only then.
bool ShotSection::showsShot() const { return face() == shotFace_; }

QWidget* ShotSection::face() const { return shot_ ? shotFace_ : emptyFace_; }

void ShotSection::refresh() {
    const std::optional<Shot> shot = model_.selectedShot();
    // A new face is needed when a shot appears or disappears, or when the selected shot's key
    // changes. An edit to the same shot only refills the face.
    const bool newFace = (shot.has_value() != shot_.has_value()) || (shot && shot->key != shot_->key);
    // A hidden section switches faces without animating.
    const bool animate = newFace && isVisible();
    // The outgoing face is grabbed before it is hidden; a face that is not visible or has zero
    // height leaves no snapshot. Here shot_ still holds the old selection, so an outgoing shot
    // face slides away, while an outgoing hint only fades.
    if (animate && face()->isVisible() && face()->height() > 0) {
        leaving_ = face()->grab();
        leavingSlides_ = shot_.has_value() && !reducedMotion();
    }
    shot_ = shot;
    // The shot face is filled before it is shown, so its first layout already has the new shot's
    // texts and visible blocks.
    if (shot_) showShot(*shot_);
    emptyFace_->setVisible(!shot_);
    shotFace_->setVisible(shot_.has_value());

    if (animate) {
        if (enterFade_) {
            // The face that was coming in is gone from view; the new one takes the fade.
            emptyFace_->setGraphicsEffect(nullptr);
            shotFace_->setGraphicsEffect(nullptr);
        }
        // setGraphicsEffect(nullptr) above deletes the old effect. The new effect is owned by the
        // face it is set on.
        enterFade_ = new QGraphicsOpacityEffect(face());
        face()->setGraphicsEffect(enterFade_);
        // The empty hint only fades; a shot's face also comes down from the top.
        enterSlides_ = shot_.has_value() && !reducedMotion();
        // Starting again from zero restarts the entry even if an earlier one was half-way through.
        enter_.jumpTo(0.0);
        enter_.animateTo(1.0, reducedMotion() ? Motion::fade() : Motion::spring());
    }
    // The two faces, and shots of different kinds, differ in height, so the parent must ask for
    // the size again.
    updateGeometry();
    place();
}

void ShotSection::showShot(const Shot& shot) {
    refreshing_ = true;
    // The number is padded to two digits, so shot 3 reads "Shot 03".
    title_->setText(QStringLiteral("Shot %1").arg(shot.number, 2, 10, QLatin1Char('0')));
    QPalette tag = kind_->palette();
    switch (shot.kind) {
        case Shot::Kind::wide:
            kind_->setText(QStringLiteral("WIDE"));
            tag.setColor(QPalette::WindowText, Ink::text3());
            break;
        case Shot::Kind::zoom:
            kind_->setText(QStringLiteral("ZOOM"));
            tag.setColor(QPalette::WindowText, Ink::accent());
            break;
        case Shot::Kind::cut:
            kind_->setText(QStringLiteral("CUT"));
            tag.setColor(QPalette::WindowText, Ink::cut());
            break;
    }
    kind_->setPalette(tag);
    in_.value->setText(QString::fromStdString(timecode(shot.start)));
    out_.value->setText(QString::fromStdString(timecode(shot.end)));
    // Plays shows the shot's output duration rather than its source span (start to end).
    plays_->setText(QString::fromStdString(shortDuration(shot.outputDuration())));

    // A cut shot shows only the restore block; framing, speed and actions are hidden.
    const bool cut = shot.kind == Shot::Kind::cut;
    const bool zoom = shot.kind == Shot::Kind::zoom;
    cutBlock_->setVisible(cut);
    framingBlock_->setVisible(!cut);
    speedBlock_->setVisible(!cut);
    actionRow_->setVisible(!cut);

    // Any shot that is not a zoom shows 1.0× framing, whatever its stored scale.
    framingValue_->setText(zoom ? scaleText(shot.scale) : scaleText(1.0));
    zoomChips_->setSelectedIndex(optionNear(kZoomOptions, shot.scale));
    zoomSlider_->setVisible(zoom);
    follow_->setVisible(zoom);
    // While the user drags, the knob stays under the pointer; the figure above shows the level kept.
    if (!zoomSlider_->isSliderDown()) zoomSlider_->setValue(int(std::lround(shot.scale * 100.0)));
    follow_->setChecked(model_.settings().followCursor);

    speedValue_->setText(rateText(shot.rate));
    speedChips_->setSelectedIndex(optionNear(kSpeedOptions, shot.rate));
    join_->setVisible(shot.number < int(model_.shots().size()));
    // Split's enabled state is brought up to date for the new shot without waiting for the
    // playhead to move.
    refreshSplit();
    refreshing_ = false;
}

void ShotSection::refreshSplit() {
    if (!shot_) return;
    const double at = model_.clock().time();
    // Both pieces must be at least Storyboard::minShot long. A playhead closer than that to either
    // edge disables Split.
    split_->setEnabled(at - shot_->start >= Storyboard::minShot && shot_->end - at >= Storyboard::minShot);
}

void ShotSection::nudge(bool outEdge, double step) {
    if (!shot_) return;
    // The edge moves under the selection, which stays where it was: the inspector keeps to
    // the shot whose time was picked.
    model_.nudgeBoundary(outEdge ? shot_->end : shot_->start, step);
}

void ShotSection::slideZoom(int position) {
    if (refreshing_ || !shot_ || shot_->kind != Shot::Kind::zoom) return;
    // Kept to tenths, halves away from zero.
    const double scale = std::round(position / 10.0) / 10.0;
    // A key press is a whole gesture of its own; a drag's moves join the gesture its press began.
    const bool keyPress = !zoomSlider_->isSliderDown();
    if (keyPress) model_.beginGesture(QStringLiteral("Zoom"));
    model_.slideZoom(scale, *shot_);
    if (keyPress) model_.commit();
}

// Looks up a chevron by edge and direction.
HoverButton* ShotSection::nudgeButton(bool outEdge, bool later) const {
    const Edge& edge = outEdge ? out_ : in_;
    return later ? edge.later : edge.earlier;
}

int ShotSection::heightForWidth(int width) const {
    const QLayout* layout = face()->layout();
    const int faceHeight =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->totalSizeHint().height();
    // The extra pixel is the hairline that paintEvent draws along the bottom.
    return faceHeight + 1;
}

QSize ShotSection::sizeHint() const {
    // The width hint is the wider of the two faces, so switching faces does not change the width
    // asked for.
    const int width =
        std::max(emptyFace_->layout()->totalSizeHint().width(), shotFace_->layout()->totalSizeHint().width());
    // The height is measured at the current width, but never at less than the hinted width.
    return {width, heightForWidth(std::max(this->width(), width))};
}

QSize ShotSection::minimumSizeHint() const { return {200, sizeHint().height()}; }

void ShotSection::place() {
    // The hairline's pixel is taken back off, so the face stops above it.
    const int faceHeight = heightForWidth(width()) - 1;
    const double shown = std::clamp(enter_.value(), 0.0, 1.0);
    // For example, with a face 300 px tall and the animation at 0.25, the offset is −225; it
    // reaches 0 as the animation completes.
    const int offset = enterSlides_ ? -int(std::round(faceHeight * (1.0 - shown))) : 0;
    face()->setGeometry(0, offset, width(), faceHeight);
    if (enterFade_) enterFade_->setOpacity(shown);
}

void ShotSection::resizeEvent(QResizeEvent*) { place(); }

bool ShotSection::eventFilter(QObject* watched, QEvent* event) {
    // Only the current face's layout requests matter; the hidden face may change without moving
    // anything.
    if (watched == face() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void ShotSection::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The snapshot is drawn only while the entry runs. It fades as the new face appears and, when
    // it slides, rises by its own height times the progress.
    if (!leaving_.isNull() && enter_.isRunning()) {
        const double shown = std::clamp(enter_.value(), 0.0, 1.0);
        painter.save();
        painter.setOpacity(1.0 - shown);
        // deviceIndependentSize gives the grabbed pixmap's height in logical pixels on
        // high-density screens.
        const qreal top = leavingSlides_ ? -shown * leaving_.deviceIndependentSize().height() : 0.0;
        painter.drawPixmap(QPointF(0, top), leaving_);
        painter.restore();
    }
    // The hairline is painted on the section itself, below the face, which place() stops one pixel
    // short of it.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), Ink::hairline());
}

}  // namespace lumivid
