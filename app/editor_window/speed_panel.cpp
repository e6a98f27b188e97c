#include "app/editor_window/speed_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "app/editor/editor_model.h"
#include "app/editor/shot_texts.h"
#include "app/editor_window/model_text.h"
#include "app/editor_window/panel_layouts.h"
#include "app/polish/motion.h"
#include "app/polish/with_motion.h"
#include "app/render_sheet/sheet_parts.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/numeric_text.h"
#include "app/theme/plain_label.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"

namespace lumivid {

namespace {

constexpr int kRowHeight = 26;
constexpr int kRowGap = 6;
constexpr int kRowPitch = kRowHeight + kRowGap;
// Rows are made for the shots this many rows above and below the part of the list in view, so
// a scroll finds them ready, and let go twice as far away.
constexpr int kRowsNearView = 16;
constexpr qreal kRowPadding = 8.0;
constexpr qreal kSpeedRowSpacing = 8.0;
constexpr qreal kRowRadius = 5.0;
constexpr double kCurrentPlate = 0.06;
constexpr int kBoxPadding = 10;
constexpr qreal kLengthsBoxRadius = 8.0;

QFont shotFigureFont() { return Fonts::font(FontDesign::mono, 10.5, QFont::Bold); }
QFont rangeFont() { return Fonts::font(FontDesign::mono, 11, QFont::Medium); }

bool isChanged(const Shot& shot) { return shot.kind == Shot::Kind::cut || shot.rate != 1.0; }

// The column of rows: as tall as a row for every listed shot, made or not; the rows are placed
// in it by hand, at their slots.
class SpeedRowColumn : public QWidget {
public:
    using QWidget::QWidget;
    void setRowWidth(int width) {
        if (width == rowWidth_) return;
        rowWidth_ = width;
        updateGeometry();
    }
    QSize sizeHint() const override { return {rowWidth_, minimumHeight()}; }

private:
    int rowWidth_ = 0;
};

// The lengths' box: a darker rounded plate behind the two figures.
class LengthsBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), kLengthsBoxRadius, kLengthsBoxRadius);
        QColor fill = Ink::canvas();
        fill.setAlphaF(0.5f);
        painter.fillPath(plate, fill);
    }
};

}  // namespace

SpeedPanel::ShotRow::ShotRow(const Shot& shot, QWidget* parent) : QAbstractButton(parent), shot_(shot) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Shot %1").arg(shot.number));
    shown_.setOnFrame([this] { frame(); });
}

void SpeedPanel::ShotRow::setShot(const Shot& shot) {
    // Equality leaves the key out: a row that takes a returning shot takes its key too.
    shot_.key = shot.key;
    if (shot == shot_) return;
    shot_ = shot;
    setAccessibleName(QStringLiteral("Shot %1").arg(shot.number));
    updateGeometry();
    update();
}

void SpeedPanel::ShotRow::fadeIn() {
    shown_.jumpTo(0.0);
    // With the edit's own animation when an edit brought the row, else the short fade.
    shown_.setTarget(1.0, Motion::fade());
}

void SpeedPanel::ShotRow::leave(std::function<void()> gone) {
    leaving_ = true;
    gone_ = std::move(gone);
    // A shot that is no longer listed must not be selected by a late click.
    setEnabled(false);
    // Only the opacity moves, whatever the motion setting: the row keeps its place.
    shown_.setTarget(0.0, Motion::fade());
    // Already out of sight: nothing to wait for.
    if (!shown_.isRunning() && gone_) std::exchange(gone_, nullptr)();
}

void SpeedPanel::ShotRow::comeBack() {
    leaving_ = false;
    gone_ = nullptr;
    setEnabled(true);
    shown_.setTarget(1.0, Motion::fade());
}

void SpeedPanel::ShotRow::frame() {
    update();
    if (leaving_ && !shown_.isRunning() && gone_) std::exchange(gone_, nullptr)();
}

void SpeedPanel::ShotRow::setCurrent(bool current) {
    if (current == current_) return;
    current_ = current;
    update();
}

QString SpeedPanel::ShotRow::rangeText() const {
    return QString::fromStdString(formatTime(shot_.start, true)) + QStringLiteral("\u2013") +
           QString::fromStdString(formatTime(shot_.end, true));
}

QString SpeedPanel::ShotRow::rateShown() const {
    return shot_.kind == Shot::Kind::cut ? QStringLiteral("CUT") : rateText(shot_.rate);
}

QColor SpeedPanel::ShotRow::rateColor() const { return shot_.kind == Shot::Kind::cut ? Ink::cut() : Ink::speed(); }

QSize SpeedPanel::ShotRow::sizeHint() const {
    const qreal width = 2 * kRowPadding + QFontMetricsF(shotFigureFont()).horizontalAdvance(QStringLiteral("00")) +
                        kSpeedRowSpacing + QFontMetricsF(rangeFont()).horizontalAdvance(rangeText()) + kSpeedRowSpacing +
                        QFontMetricsF(shotFigureFont()).horizontalAdvance(rateShown());
    return {int(std::ceil(width)), kRowHeight};
}

void SpeedPanel::ShotRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(std::clamp(shown_.value(), 0.0, 1.0));
    if (current_) {
        QPainterPath plate;
        plate.addRoundedRect(QRectF(rect()), kRowRadius, kRowRadius);
        painter.fillPath(plate, QColor::fromRgbF(1, 1, 1, kCurrentPlate));
    }
    const QRectF inner = QRectF(rect()).adjusted(kRowPadding, 0, -kRowPadding, 0);
    const QString number = QStringLiteral("%1").arg(shot_.number, 2, 10, QLatin1Char('0'));
    painter.setFont(shotFigureFont());
    painter.setPen(Ink::text3());
    painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, number);
    const qreal rangeLeft = inner.left() + QFontMetricsF(shotFigureFont()).horizontalAdvance(number) + kSpeedRowSpacing;
    painter.setFont(rangeFont());
    painter.setPen(Ink::text2());
    painter.drawText(QRectF(rangeLeft, inner.top(), inner.right() - rangeLeft, inner.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, rangeText());
    painter.setFont(shotFigureFont());
    painter.setPen(rateColor());
    painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, rateShown());
}

FocusOutline::Shape SpeedPanel::ShotRow::focusOutline() const {
    const qreal in = FocusRing::gap + FocusRing::lineWidth;
    return {QRectF(rect()).adjusted(in, in, -in, -in), std::max<qreal>(0.0, kRowRadius - in)};
}

SpeedPanel::SpeedPanel(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* stack = flatColumn(this, 14);
    stack->addWidget(buildChanged());
    stack->addWidget(buildTrim());
    stack->addWidget(buildLengths());

    // Cuts, speeds and trims all give another shot list; the finished length comes with the
    // composition. A slider drawing the frame touches neither.
    connect(&model_, &EditorModel::shotsChanged, this, &SpeedPanel::refresh);
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &SpeedPanel::refreshLengths);
    connect(&model_.reel(), &ReelEdit::selectionChanged, this, &SpeedPanel::refreshSelection);
    refresh();
}

QWidget* SpeedPanel::buildChanged() {
    auto* group = new QWidget(this);
    auto* stack = flatColumn(group, 6);
    stack->addWidget(new TrackedLabel(QStringLiteral("Changed shots"), Ink::text3(), group));
    emptyText_ = wrappingLabel(
        QStringLiteral("Every shot plays as recorded. Select a shot to speed it up or cut it \u2014 or press S or C."),
        Typo::small(), Ink::text3(), group);
    stack->addWidget(emptyText_);
    rowScroll_ = new QScrollArea(group);
    rowScroll_->setFrameShape(QFrame::NoFrame);
    // The rows take the keyboard; the list only follows them.
    rowScroll_->setFocusPolicy(Qt::NoFocus);
    rowScroll_->setWidgetResizable(true);
    rowScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowScroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The panel's own ground shows through.
    rowScroll_->viewport()->setAutoFillBackground(false);
    rowList_ = new SpeedRowColumn;
    rowScroll_->setWidget(rowList_);
    // The scroller paints a taken widget's ground; the panel's shows through instead.
    rowList_->setAutoFillBackground(false);
    // A scroll, or a new width, brings other rows into view or changes theirs.
    connect(rowScroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, &SpeedPanel::placeRows);
    rowList_->installEventFilter(this);
    rowScroll_->viewport()->installEventFilter(this);
    stack->addWidget(rowScroll_);
    return group;
}

QWidget* SpeedPanel::buildTrim() {
    auto* group = new QWidget(this);
    auto* stack = flatColumn(group, 7);

    // Clear stands at the caption's right: beside the two set buttons it would leave them no
    // room for their words in the panel's width. It keeps its place while hidden, so the
    // section does not jump as a trim comes and goes.
    auto* caption = new QWidget(group);
    auto* captionRow = flatRow(caption, 6);
    captionRow->addWidget(new TrackedLabel(QStringLiteral("Trim"), Ink::text3(), caption), 0, Qt::AlignVCenter);
    captionRow->addStretch(1);
    clear_ = new DarkButton(QStringLiteral("Clear"),
                            DarkButtonStyle{DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, caption);
    QSizePolicy keepsPlace = clear_->sizePolicy();
    keepsPlace.setRetainSizeWhenHidden(true);
    clear_->setSizePolicy(keepsPlace);
    captionRow->addWidget(clear_, 0, Qt::AlignVCenter);
    stack->addWidget(caption);

    auto* readout = new QWidget(group);
    auto* readoutRow = flatRow(readout, 8);
    const auto edge = [readout](const QString& word, Qt::Alignment side, MonoValue*& value) {
        auto* block = new QWidget(readout);
        auto* blockColumn = flatColumn(block, 1);
        blockColumn->addWidget(plainLabel(word, Typo::small(), Ink::text3(), block), 0, side);
        value = new MonoValue(QString(), 12, Ink::text(), block);
        value->setAlignment(side | Qt::AlignVCenter);
        blockColumn->addWidget(value, 0, side);
        return block;
    };
    readoutRow->addWidget(edge(QStringLiteral("In"), Qt::AlignLeft, in_));
    readoutRow->addStretch(1);
    readoutRow->addWidget(edge(QStringLiteral("Out"), Qt::AlignRight, out_));
    stack->addWidget(readout);

    auto* buttons = new QWidget(group);
    auto* buttonRow = flatRow(buttons, 6);
    const DarkButtonStyle secondary{DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small};
    trimIn_ = new DarkButton(QStringLiteral("In at playhead"), secondary, buttons);
    trimOut_ = new DarkButton(QStringLiteral("Out at playhead"), secondary, buttons);
    connect(trimIn_, &QAbstractButton::clicked, this, [this] { model_.trimStartHere(); });
    connect(trimOut_, &QAbstractButton::clicked, this, [this] { model_.trimEndHere(); });
    connect(clear_, &QAbstractButton::clicked, this, [this] { model_.clearTrim(); });
    buttonRow->addWidget(trimIn_);
    buttonRow->addWidget(trimOut_);
    buttonRow->addStretch(1);
    stack->addWidget(buttons);

    stack->addWidget(wrappingLabel(QStringLiteral("Or drag the brackets at either end of the scrubber."), Typo::small(),
                                   Ink::text3(), group));
    return group;
}

QWidget* SpeedPanel::buildLengths() {
    auto* box = new LengthsBox(this);
    auto* stack = flatColumn(box, 6);
    stack->setContentsMargins(kBoxPadding, kBoxPadding, kBoxPadding, kBoxPadding);

    auto* finishedLine = new QWidget(box);
    auto* finishedRow = flatRow(finishedLine, 8);
    finishedRow->addWidget(plainLabel(QStringLiteral("Finished length"), Typo::body(), Ink::text(), finishedLine));
    finishedRow->addStretch(1);
    finished_ = new NumericText(QString(), finishedLine);
    finished_->setFont(Fonts::font(FontDesign::mono, 12, QFont::Medium));
    finished_->setColor(Ink::text());
    finished_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    finished_->setAnimation(Motion::snappy());
    finishedRow->addWidget(finished_);
    stack->addWidget(finishedLine);

    auto* recordedLine = new QWidget(box);
    auto* recordedRow = flatRow(recordedLine, 8);
    recordedRow->addWidget(plainLabel(QStringLiteral("Recorded"), Typo::small(), Ink::text3(), recordedLine));
    recordedRow->addStretch(1);
    recorded_ = new MonoValue(QString(), 11, Ink::text3(), recordedLine);
    recorded_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    recordedRow->addWidget(recorded_);
    stack->addWidget(recordedLine);
    return box;
}

void SpeedPanel::refresh() {
    refreshRows();
    refreshLengths();
}

void SpeedPanel::refreshLengths() {
    const ProjectSettings& settings = model_.settings();
    in_->setText(timecodeText(settings.trimStart));
    out_->setText(timecodeText(settings.trimEnd.value_or(model_.duration())));
    clear_->setVisible(settings.trimStart > 0 || settings.trimEnd.has_value());

    const double finished = model_.map().compDuration();
    if (finishedSeconds_ < 0) {
        finished_->showText(timecodeText(finished));
    } else if (finished != finishedSeconds_) {
        finished_->setText(timecodeText(finished),
                           finished > finishedSeconds_ ? NumericText::Count::up : NumericText::Count::down);
    }
    finishedSeconds_ = finished;
    recorded_->setText(timecodeText(model_.duration()));
}

void SpeedPanel::refreshRows() {
    // The list as the panel opens simply stands; later arrivals fade in, and rows whose shot is
    // no longer listed fade out where they stood. A row follows its shot by key through edits.
    const bool firstList = !listedOnce_;
    listedOnce_ = true;
    listed_.clear();
    for (const Shot& shot : model_.shots())
        if (isChanged(shot)) listed_.push_back(shot);

    // Keys are unique among the slots: a key listed again takes its leaving slot back.
    std::unordered_map<std::uint64_t, Slot> before;
    before.reserve(slots_.size());
    for (const Slot& slot : slots_) before.emplace(slot.shot.key, slot);
    std::vector<Slot> listedSlots;
    listedSlots.reserve(listed_.size());
    std::vector<std::size_t> unmatched;
    for (const Shot& shot : listed_) {
        Slot slot{shot};
        if (const auto it = before.find(shot.key); it != before.end()) {
            slot.row = it->second.row;
            slot.leaving = it->second.leaving;
            before.erase(it);
        } else {
            unmatched.push_back(listedSlots.size());
        }
        listedSlots.push_back(slot);
    }
    // A shot that went and comes back (an undo after a restore, a cut again) is a shot of its
    // own to the model, with a key of its own: a row still fading out where that shot starts
    // takes it, rather than a second row coming in beside the one going.
    if (!unmatched.empty()) {
        std::vector<std::pair<double, std::uint64_t>> going;
        for (const auto& [key, slot] : before)
            if (slot.row != nullptr) going.emplace_back(slot.shot.start, key);
        std::sort(going.begin(), going.end());
        for (const std::size_t i : unmatched) {
            Slot& slot = listedSlots[i];
            const auto near = std::find_if(going.begin(), going.end(), [&](const auto& g) {
                return std::abs(g.first - slot.shot.start) < Storyboard::tolerance && before.contains(g.second);
            });
            if (near == going.end()) {
                slot.arrived = !firstList;
                continue;
            }
            const auto it = before.find(near->second);
            slot.row = it->second.row;
            slot.leaving = it->second.leaving;
            before.erase(it);
        }
    }
    for (Slot& slot : listedSlots) {
        if (slot.row == nullptr) continue;
        if (std::exchange(slot.leaving, false)) slot.row->comeBack();
        slot.row->setShot(slot.shot);
    }
    // What is left is no longer listed: a row fades out where it stood; a shot without a row
    // made (far from view) simply goes.
    std::vector<Slot> leavingSlots;
    std::vector<ShotRow*> toLeave;
    for (auto& [key, slot] : before) {
        if (slot.row == nullptr) continue;
        if (!slot.leaving) toLeave.push_back(slot.row);
        slot.leaving = true;
        leavingSlots.push_back(slot);
    }
    const auto byStart = [](const Slot& a, const Slot& b) { return a.shot.start < b.shot.start; };
    std::sort(leavingSlots.begin(), leavingSlots.end(), byStart);
    // Listed and leaving together in storyboard order, so a leaving row stays between the
    // neighbours it had; of equal starts the listed one first.
    slots_.clear();
    slots_.reserve(listedSlots.size() + leavingSlots.size());
    std::merge(listedSlots.begin(), listedSlots.end(), leavingSlots.begin(), leavingSlots.end(),
               std::back_inserter(slots_), byStart);
    for (ShotRow* row : toLeave) row->leave([this, row] { rowGone(row); });
    placeRows();
    emptyText_->setVisible(listed_.empty());
    int widest = 0;
    for (const ShotRow* row : rows_) widest = std::max(widest, row->sizeHint().width());
    static_cast<SpeedRowColumn*>(rowList_)->setRowWidth(widest);
    refreshSelection();
}

SpeedPanel::ShotRow* SpeedPanel::row(std::uint64_t shotKey) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [shotKey](const ShotRow* r) { return r->shot().key == shotKey; });
    return found == rows_.end() ? nullptr : *found;
}

std::pair<std::size_t, std::size_t> SpeedPanel::slotsAround(int reach) const {
    // The list's view, however tall it is about to be: its own height is set as rows come.
    const int shownTop = rowScroll_->verticalScrollBar()->value();
    const int top = shownTop - reach;
    const int bottom = shownTop + mostRowsShown * kRowPitch + reach;
    const int count = int(slots_.size());
    const int first = std::clamp(top < 0 ? 0 : top / kRowPitch, 0, count);
    const int last = std::clamp(bottom <= 0 ? 0 : (bottom + kRowPitch - 1) / kRowPitch, first, count);
    return {std::size_t(first), std::size_t(last)};
}

void SpeedPanel::placeRows() {
    // Sizing the column can move what shows and call back here: one placing at a time.
    if (placing_) return;
    placing_ = true;
    const auto sizeColumn = [this] {
        const int count = int(slots_.size());
        const int height = count == 0 ? 0 : count * kRowPitch - kRowGap;
        rowList_->setFixedHeight(height);
        // As tall as the rows up to a dozen; a scroll bar beside more takes its share of width.
        rowScroll_->setFixedHeight(std::min(height, mostRowsShown * kRowPitch - kRowGap));
        rowScroll_->setVisible(count > 0);
    };
    sizeColumn();
    // A leaving row far from view goes at once, with its place.
    const auto [keepFrom, keepTo] = slotsAround(2 * kRowsNearView * kRowPitch);
    std::vector<ShotRow*> gone;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].leaving && (i < keepFrom || i >= keepTo)) gone.push_back(slots_[i].row);
    }
    if (!gone.empty()) {
        std::erase_if(slots_, [&](const Slot& slot) {
            return slot.leaving && std::find(gone.begin(), gone.end(), slot.row) != gone.end();
        });
        for (ShotRow* row : gone) dropRow(row);
        sizeColumn();
    }

    const auto [makeFrom, makeTo] = slotsAround(kRowsNearView * kRowPitch);
    const auto [holdFrom, holdTo] = slotsAround(2 * kRowsNearView * kRowPitch);
    rows_.clear();
    leaving_.clear();
    const int width = rowList_->width();
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        Slot& slot = slots_[i];
        if (slot.row == nullptr && i >= makeFrom && i < makeTo) makeRow(slot);
        if (slot.row != nullptr && !slot.leaving && (i < holdFrom || i >= holdTo)) {
            dropRow(std::exchange(slot.row, nullptr));
        }
        slot.arrived = false;
        if (slot.row == nullptr) continue;
        slot.row->setGeometry(0, int(i) * kRowPitch, width, kRowHeight);
        (slot.leaving ? leaving_ : rows_).push_back(slot.row);
    }
    placing_ = false;
}

SpeedPanel::ShotRow* SpeedPanel::makeRow(Slot& slot) {
    auto* row = new ShotRow(slot.shot, rowList_);
    // A row that comes into view by a scroll was listed all along: it simply stands.
    if (slot.arrived) row->fadeIn();
    connect(row, &QAbstractButton::clicked, this, [this, row] {
        const Shot picked = row->shot();
        withMotion([&] { model_.select(picked, true); });
    });
    const std::optional<Shot> selected = model_.selectedShot();
    row->setCurrent(selected && selected->key == slot.shot.key);
    row->show();
    slot.row = row;
    return row;
}

void SpeedPanel::dropRow(ShotRow* row) {
    // A scroll or an edit may come from the row's own click or animation frame: hide it now,
    // free it once that call is over.
    row->hide();
    row->deleteLater();
}

void SpeedPanel::rowGone(ShotRow* row) {
    // Called from the row's own animation frame. A row already let go (far from view) has no
    // slot any more.
    const auto found = std::find_if(slots_.begin(), slots_.end(),
                                    [row](const Slot& slot) { return slot.leaving && slot.row == row; });
    if (found == slots_.end()) return;
    slots_.erase(found);
    dropRow(row);
    placeRows();
}

void SpeedPanel::refreshSelection() {
    // Only a selection highlights a row: the playhead passing through a shot does not.
    const std::optional<Shot> selected = model_.selectedShot();
    for (ShotRow* row : rows_) row->setCurrent(selected && selected->key == row->shot().key);
}

bool SpeedPanel::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == rowList_ || watched == rowScroll_->viewport()) && event->type() == QEvent::Resize) placeRows();
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumivid
