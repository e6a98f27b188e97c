/*
 * Builds the transport strip and keeps it in step with the editor model. Buttons forward clicks to
 * EditorModel, or to seeks worked out here. The model's clock, reel history, look and preview
 * composition signals drive the follow methods, which refresh the play symbol, the undo and redo
 * state, the aspect chips and the timecodes. Timecodes is a private widget that draws both
 * timecodes itself and reserves width for the widest figures, so the row stays still. After
 * connecting, the constructor calls each follow method once, so the bar shows the model's state
 * before any signal arrives.
 */
#include "app/editor_window/transport_bar.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <optional>

#include "app/editor/editor_model.h"
#include "app/editor_window/model_text.h"
#include "app/polish/motion.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/fonts.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text_transition.h"
#include "app/theme/platform_keys.h"
#include "app/theme/press_scale_button.h"
#include "app/theme/space.h"
#include "app/theme/symbol_replace.h"
#include "app/theme/tracked_label.h"
#include "core/model/time_format.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

namespace {

// Glyph area of the icon buttons; iconButton adds kIconPadding on each side, so each icon button
// is 26 by 26.
constexpr int kIconFrame = 22;
constexpr int kIconPadding = 2;
// The play button's face is a white circle of this diameter, with a symbol of kPlaySymbolSize
// drawn on it.
constexpr int kPlayDiameter = 32;
constexpr qreal kPlaySymbolSize = 13;

// Makes a HoverButton with no text that shows `symbol`, sized to the icon frame plus padding, with
// `help` as its tooltip and `name` as its object name.
HoverButton* iconButton(const QString& symbol, const QString& help, const QFont& font, const char* name,
                        QWidget* parent) {
    auto* button = new HoverButton(QString(), symbol, HoverButtonStyle{6.0, qreal(kIconPadding)}, parent);
    button->setLabelFont(font);
    button->setFixedSize(kIconFrame + 2 * kIconPadding, kIconFrame + 2 * kIconPadding);
    button->setToolTip(help);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// Chip text for an aspect: "SRC" for the original shape, otherwise the aspect's valueText read as
// Latin-1.
QString shapeLabel(AspectRatio aspect) {
    if (aspect == AspectRatio::original) return QStringLiteral("SRC");
    const std::string_view text = valueText(aspect);
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Demo anchor for a chip: "aspect-" followed by valueText, so the original shape keeps its
// valueText here, unlike its "SRC" label.
QString shapeAnchor(AspectRatio aspect) {
    const std::string_view text = valueText(aspect);
    return QStringLiteral("aspect-") + QString::fromLatin1(text.data(), qsizetype(text.size()));
}

}  // namespace

// The playhead's timecode and, on the same baseline, the finished length, whose figures roll
// when an edit changes it.
class TransportBar::Timecodes final : public QWidget {
public:
    // The size is fixed to sizeHint, mouse events pass through to the bar, and each animation
    // frame of the length repaints the widget.
    explicit Timecodes(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        length_.setAnimation(Motion::snappy());
        length_.setOnFrame([this] { update(); });
    }

    static QFont playheadFont() { return Fonts::font(FontDesign::mono, 17, QFont::DemiBold); }
    static QFont lengthFont() { return Fonts::font(FontDesign::mono, 11.5, QFont::Medium); }
    static constexpr qreal spacing = 6.0;

    // Sixty times a second while playing: the layout is asked again only when the figures
    // need other room (past an hour).
    void setPlayhead(const QString& text) {
        // Comparing the digit-zeroed forms shows whether the width changes. For example, 12:34.56
        // and 12:34.57 both become 00:00.00, so only a repaint follows, while a text with more
        // characters changes the hint.
        if (text == playhead_) return;
        const bool resized = widest(text) != widest(playhead_);
        playhead_ = text;
        if (resized) updateGeometry();
        update();
    }
    // The figures roll towards a shorter or a longer length when `animated`.
    void setLength(double seconds, bool animated) {
        const QString shown = QStringLiteral("/ ") + timecodeText(seconds);
        // Worked out before lengthSeconds_ is overwritten; on the first call there is no earlier
        // length, so this is false.
        const bool shorter = lengthSeconds_ && seconds < *lengthSeconds_;
        lengthSeconds_ = seconds;
        // The seconds are recorded first. A change too small to show in the text then neither
        // animates nor asks the layout again.
        if (shown == length_.text()) return;
        // The first length, while the text is still empty, appears at once rather than rolling
        // from nothing. Count sets the roll direction: a length going from 1:20 to 0:45 counts
        // down.
        if (animated && !length_.text().isEmpty()) {
            length_.setText(shown, shorter ? NumericTextTransition::Count::down : NumericTextTransition::Count::up);
        } else {
            length_.showText(shown);
        }
        updateGeometry();
        update();
    }
    QString playhead() const { return playhead_; }
    // Drops the "/ " prefix that setLength puts in front.
    QString length() const { return length_.text().mid(2); }

    QSize sizeHint() const override {
        const QFontMetricsF big(playheadFont());
        // Room for the longest timecode, so the bar does not shift as the figures change.
        const qreal width = big.horizontalAdvance(widest(playhead_)) + spacing +
                            NumericTextTransition::width(widest(length_.text()), lengthFont());
        // The height is that of the big font alone; the smaller length font fits inside it.
        return {int(std::ceil(width)) + 2, int(std::ceil(big.height()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF big(playheadFont());
        const QFontMetricsF small(lengthFont());
        // Centres the big font's line vertically. The length's rect below starts one small ascent
        // above this baseline, so both texts share it.
        const qreal baseline = (height() - big.height()) / 2 + big.ascent();
        painter.setFont(playheadFont());
        painter.setPen(Ink::text());
        painter.drawText(QPointF(0, baseline), playhead_);
        // The length starts right after the playhead as drawn; with the mono font this matches the
        // zeroed width that sizeHint reserves.
        const qreal left = big.horizontalAdvance(playhead_) + spacing;
        length_.paint(painter, QRectF(left, baseline - small.ascent(), width() - left, small.height()),
                      Qt::AlignLeft | Qt::AlignTop, lengthFont(), Ink::text3());
    }

private:
    // Every digit drawn as the widest one: "00:00.00" is as wide as any timecode of that form.
    static QString widest(QString text) {
        for (QChar& c : text)
            if (c.isDigit()) c = QLatin1Char('0');
        return text;
    }

    QString playhead_;
    NumericTextTransition length_;
    // Empty until the first setLength, so the first length is never taken as shorter.
    std::optional<double> lengthSeconds_;
};

TransportBar::TransportBar(EditorModel& model, QWidget* parent)
    : QWidget(parent), model_(model), playSymbol_(std::make_unique<SymbolReplace>()) {
    setObjectName(QStringLiteral("transport"));
    setFixedHeight(barHeight);
    // Declared opaque because paintEvent fills every damaged rect with the panel colour.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pivora::demoAnchor(this, QStringLiteral("transport"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(Space::l), 0, int(Space::l), 0);
    row->setSpacing(14);

    auto* playback = new QHBoxLayout;
    playback->setSpacing(4);
    const QFont playbackFont = Fonts::font(FontDesign::text, 12);
    start_ = iconButton(QStringLiteral("backward.end.fill"), QStringLiteral("Go to the start"), playbackFont,
                        "startButton", this);
    play_ = new PressScaleButton(QString(), QString(), this);
    play_->setObjectName(QStringLiteral("playButton"));
    play_->setFaceSize(QSize(kPlayDiameter, kPlayDiameter));
    play_->setFixedSize(kPlayDiameter, kPlayDiameter);
    // Each frame of the symbol's animation repaints only the play button.
    playSymbol_->setOnFrame([this] { play_->update(); });
    play_->setFacePainter([this](QPainter& painter, const QRectF& area) {
        // The circle is centred on the area's centre, whatever size of area the button passes in.
        const QRectF circle(area.center() - QPointF(kPlayDiameter / 2.0, kPlayDiameter / 2.0),
                            QSizeF(kPlayDiameter, kPlayDiameter));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(circle);
        // The symbol is drawn in the canvas colour onto the white circle.
        playSymbol_->paint(painter, circle, Ink::canvas(), kPlaySymbolSize);
    });
    pivora::demoAnchor(play_, QStringLiteral("play"));
    end_ = iconButton(QStringLiteral("forward.end.fill"), QStringLiteral("Go to the end"), playbackFont, "endButton",
                      this);
    playback->addWidget(start_);
    playback->addWidget(play_);
    playback->addWidget(end_);
    row->addLayout(playback);

    timecodes_ = new Timecodes(this);
    row->addWidget(timecodes_);
    row->addStretch(1);

    auto* history = new QHBoxLayout;
    history->setSpacing(2);
    const QFont historyFont = Fonts::font(FontDesign::text, 11.5, QFont::DemiBold);
    // Both tooltips name their shortcut through platformKeys.
    undo_ = iconButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo (") + platformKeys(u"⌘Z") + ')',
                       historyFont, "undoButton", this);
    redo_ = iconButton(QStringLiteral("arrow.uturn.forward"), QStringLiteral("Redo (") + platformKeys(u"⇧⌘Z") + ')',
                       historyFont, "redoButton", this);
    history->addWidget(undo_);
    history->addWidget(redo_);
    row->addLayout(history);

    row->addWidget(new TrackedLabel(QStringLiteral("Canvas"), Ink::text3(), this));

    chips_ = new ChipRowOf<AspectRatio>(this);
    chips_->setObjectName(QStringLiteral("aspectChips"));
    // Every AspectRatio case becomes a chip in allCases order, labelled by shapeLabel and anchored
    // by shapeAnchor.
    const auto shapes = allCases<AspectRatio>();
    chips_->setOptions(std::vector<AspectRatio>(shapes.begin(), shapes.end()), shapeLabel, shapeAnchor);
    chips_->setTint(Ink::accent());
    chips_->setFixedWidth(chipsWidth);
    chips_->setToolTip(QStringLiteral("Canvas shape"));
    // A pick only tells the model. The row's selection is set from the model in followTimeline,
    // which lookChanged triggers.
    chips_->onPick([this](const AspectRatio& aspect) { model_.setAspect(aspect); });
    row->addWidget(chips_);

    // Start and end seek through this bar; play, undo and redo go straight to the model.
    connect(start_, &HoverButton::clicked, this, &TransportBar::goToStart);
    connect(play_, &PressScaleButton::clicked, &model_, &EditorModel::togglePlay);
    connect(end_, &HoverButton::clicked, this, &TransportBar::goToEnd);
    connect(undo_, &HoverButton::clicked, &model_, &EditorModel::undo);
    connect(redo_, &HoverButton::clicked, &model_, &EditorModel::redo);

    connect(&model_.clock(), &PlaybackClock::isPlayingChanged, this, &TransportBar::followPlaying);
    connect(&model_.clock(), &PlaybackClock::timeChanged, this, &TransportBar::followPlayhead);
    connect(&model_.reel(), &ReelEdit::historyChanged, this, &TransportBar::followHistory);
    // The chips show the aspect, a look; the length comes with the composition.
    connect(&model_, &EditorModel::lookChanged, this, &TransportBar::followTimeline);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &TransportBar::followTimeline);

    // Run once so the bar starts with the model's current state. followTimeline also fills in the
    // playhead.
    followPlaying();
    followHistory();
    followTimeline();
}

TransportBar::~TransportBar() = default;

QString TransportBar::playSymbol() const { return playSymbol_->symbol(); }
QString TransportBar::playheadText() const { return timecodes_->playhead(); }
QString TransportBar::lengthText() const { return timecodes_->length(); }

void TransportBar::goToStart() {
    // Seeks to the first piece's src0, or to 0.0 when the map has no pieces.
    const auto& pieces = model_.map().pieces();
    model_.seek(pieces.empty() ? 0.0 : pieces.front().src0);
}

void TransportBar::goToEnd() {
    // Seeks to the last piece's src1, or to the model's whole duration when the map has no pieces.
    const auto& pieces = model_.map().pieces();
    model_.seek(pieces.empty() ? model_.duration() : pieces.back().src1);
}

void TransportBar::followPlaying() {
    const bool playing = model_.clock().isPlaying();
    // The symbol and the tooltip both follow the clock's playing state.
    playSymbol_->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    play_->setToolTip(playing ? QStringLiteral("Pause (Space)") : QStringLiteral("Play (Space)"));
}

void TransportBar::followHistory() {
    // Each button is enabled only while the model reports that step as possible.
    undo_->setEnabled(model_.canUndo());
    redo_->setEnabled(model_.canRedo());
}

void TransportBar::followTimeline() {
    // Sets the selection and the length, then refreshes the playhead too.
    chips_->setSelected(model_.settings().aspect);
    // The length rolls to its new figures after an edit; playing never changes it.
    timecodes_->setLength(model_.map().compDuration(), isVisible());
    followPlayhead();
}

void TransportBar::followPlayhead() {
    // Uses the clock's output time, the playhead's place in the finished video.
    timecodes_->setPlayhead(timecodeText(model_.clock().outputTime()));
}

void TransportBar::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Ink::panel());
    // A one-pixel hairline along the top edge separates the bar from the stage above it.
    painter.fillRect(QRect(0, 0, width(), 1), Ink::hairline());
}

}  // namespace lumivid
