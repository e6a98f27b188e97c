#include "app/editor_window/speed_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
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
constexpr qreal kRowPadding = 8.0;
constexpr qreal kSpeedRowSpacing = 8.0;
constexpr qreal kRowRadius = 5.0;
constexpr double kCurrentPlate = 0.06;
constexpr int kBoxPadding = 10;
constexpr qreal kLengthsBoxRadius = 8.0;

QFont shotFigureFont() { return Fonts::font(FontDesign::mono, 10.5, QFont::Bold); }
QFont rangeFont() { return Fonts::font(FontDesign::mono, 11, QFont::Medium); }

bool isChanged(const Shot& shot) { return shot.kind == Shot::Kind::cut || shot.rate != 1.0; }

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
    if (hasFocus()) {
        painter.setPen(QPen(Ink::accent(), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kRowRadius, kRowRadius);
    }
}

SpeedPanel::SpeedPanel(EditorModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* stack = flatColumn(this, 14);
    stack->addWidget(buildChanged());
    stack->addWidget(buildTrim());
    stack->addWidget(buildLengths());

    // Cuts, speeds and trims all give another shot list; the finished length comes with the
    // composition. A slider drawing the frame touches neither.
    connect(&model_, &EditorModel::shotsChanged, this, &SpeedPanel::refresh);
    connect(&model_, &EditorModel::compositionChanged, this, &SpeedPanel::refresh);
    connect(&model_, &EditorModel::selectedShotTimeChanged, this, &SpeedPanel::refreshSelection);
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
    auto* rows = new QWidget(group);
    rowStack_ = flatColumn(rows, 6);
    stack->addWidget(rows);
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
    // no longer listed fade out where they stood. A row follows its shot by id through edits.
    const bool firstList = !listedOnce_;
    listedOnce_ = true;
    std::vector<ShotRow*> listed;
    for (const Shot& shot : model_.shots()) {
        if (!isChanged(shot)) continue;
        ShotRow* row = takeRow(rows_, shot.id());
        if (!row && (row = takeRow(leaving_, shot.id()))) row->comeBack();
        if (row) {
            row->setShot(shot);
        } else {
            row = new ShotRow(shot, rowStack_->parentWidget());
            if (!firstList) row->fadeIn();
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                const Shot picked = row->shot();
                withMotion([&] { model_.select(picked, true); });
            });
        }
        listed.push_back(row);
    }
    for (ShotRow* row : rows_) {
        leaving_.push_back(row);
        row->leave([this, row] { rowGone(row); });
    }
    rows_ = std::move(listed);
    placeRows();
    emptyText_->setVisible(rows_.empty());
    refreshSelection();
}

SpeedPanel::ShotRow* SpeedPanel::takeRow(std::vector<ShotRow*>& from, std::int64_t id) {
    const auto found = std::find_if(from.begin(), from.end(), [id](ShotRow* row) { return row->shot().id() == id; });
    if (found == from.end()) return nullptr;
    ShotRow* row = *found;
    from.erase(found);
    return row;
}

void SpeedPanel::placeRows() {
    // Listed and leaving rows together in storyboard order, so a leaving row stays between the
    // neighbours it had.
    std::vector<ShotRow*> order = rows_;
    order.insert(order.end(), leaving_.begin(), leaving_.end());
    std::stable_sort(order.begin(), order.end(),
                     [](const ShotRow* a, const ShotRow* b) { return a->shot().start < b->shot().start; });
    for (ShotRow* row : order) rowStack_->removeWidget(row);
    for (ShotRow* row : order) {
        rowStack_->addWidget(row);
        row->show();
    }
    rowStack_->parentWidget()->setVisible(!order.empty());
}

void SpeedPanel::rowGone(ShotRow* row) {
    // Called from the row's own animation frame: hide it now, free it once that call is over.
    std::erase(leaving_, row);
    rowStack_->removeWidget(row);
    row->hide();
    row->deleteLater();
    rowStack_->parentWidget()->setVisible(!rows_.empty() || !leaving_.empty());
}

void SpeedPanel::refreshSelection() {
    // Only a selection highlights a row: the playhead passing through a shot does not.
    const std::optional<double>& at = model_.selectedShotTime();
    const std::optional<Shot> current = at ? Storyboard::shot(*at, model_.shots()) : std::nullopt;
    for (ShotRow* row : rows_) row->setCurrent(current && current->id() == row->shot().id());
}

}  // namespace lumivid
