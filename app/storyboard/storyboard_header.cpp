/*
 * Builds the storyboard's title row and keeps its shot summary and Auto shots button in step with
 * the model. The constructor lays out the title, the summary text and the two buttons. It connects
 * refresh to the model's shot changes and the preview's composition and event changes, then calls
 * it once so the row starts filled. refresh composes the summary from the shot count and the
 * composed duration and picks how the figures animate. rebuildShots runs the model's auto shots,
 * toasts the result and ties the step toast to the undo step that call recorded.
 */
#include "app/storyboard/storyboard_header.h"

#include <QHBoxLayout>

#include <cstdint>

#include "app/editor/editor_model.h"
#include "app/editor/step_toast.h"
#include "app/polish/motion.h"
#include "app/polish/toaster.h"
#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/numeric_text.h"
#include "app/theme/tracked_label.h"
#include "core/model/time_format.h"
#include "pivora/demo_anchors.h"

namespace lumivid {

StoryboardHeader::StoryboardHeader(EditorModel& model, Toaster& toaster, QWidget* parent)
    : QWidget(parent), model_(model), toaster_(toaster), stepToast_(new StepToast(model.reel(), toaster, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new TrackedLabel(QStringLiteral("Storyboard"), Ink::text2(), this), 0, Qt::AlignVCenter);

    summary_ = new NumericText(QString(), this);
    summary_->setFont(Fonts::font(FontDesign::mono, 10.5, QFont::Medium));
    summary_->setColor(Ink::text3());
    summary_->setAnimation(Motion::snappy());
    row->addWidget(summary_, 0, Qt::AlignVCenter);
    row->addStretch(1);

    split_ =
        new DarkButton(QStringLiteral("Split"), {DarkButtonStyle::Kind::quiet, DarkButtonStyle::Size::small}, this);
    split_->setSymbol(QStringLiteral("scissors.badge.ellipsis"));
    split_->setToolTip(QStringLiteral("Split the shot at the playhead (B)"));
    pivora::demoAnchor(split_, QStringLiteral("split"));
    // Never disabled: the model tells the user when the playhead is too near an edge.
    connect(split_, &QAbstractButton::clicked, this, [this] { model_.splitAtPlayhead(); });
    row->addWidget(split_, 0, Qt::AlignVCenter);

    autoShots_ = new DarkButton(QStringLiteral("Auto shots"),
                                {DarkButtonStyle::Kind::secondary, DarkButtonStyle::Size::small}, this);
    autoShots_->setSymbol(QStringLiteral("wand.and.stars"));
    pivora::demoAnchor(autoShots_, QStringLiteral("autoShots"));
    connect(autoShots_, &QAbstractButton::clicked, this, &StoryboardHeader::rebuildShots);
    row->addWidget(autoShots_, 0, Qt::AlignVCenter);

    // The count of shots and the finished length: a slider drawing the frame changes neither.
    connect(&model_, &EditorModel::shotsChanged, this, &StoryboardHeader::refresh);
    // A new composition can change the finished length and new events can change the clicks, and
    // refresh reads both.
    connect(&model_.preview(), &PreviewSession::compositionChanged, this, &StoryboardHeader::refresh);
    connect(&model_.preview(), &PreviewSession::eventsChanged, this, &StoryboardHeader::refresh);
    refresh();
}

// The plural ending is empty only for exactly one shot, so 1 gives "1 shot" while 0 and 2 give "0
// shots" and "2 shots".
QString StoryboardHeader::summaryText(std::size_t shots, double finishedSeconds) {
    return QStringLiteral("%1 shot%2 \u00B7 %3")
        .arg(QString::number(qulonglong(shots)), shots == 1 ? QString() : QStringLiteral("s"),
             QString::fromStdString(timecode(finishedSeconds)));
}

QString StoryboardHeader::summary() const { return summary_->text(); }

void StoryboardHeader::refresh() {
    // The same duration feeds the text and the comparison with shownLength_ below, so the count
    // direction always matches the figures shown.
    const double length = model_.map().compDuration();
    const QString text = summaryText(model_.shots().size(), length);
    // On the first refresh nothing has been shown yet, so the text appears without rolling; later,
    // a length falling from 42.1 to 40.0 seconds counts down.
    if (!shownLength_) {
        summary_->showText(text);
    } else if (length != *shownLength_) {
        // The figures roll when the finished length changes.
        summary_->setText(text, length < *shownLength_ ? NumericText::Count::down : NumericText::Count::up);
    } else if (text != summary_->text()) {
        // The length is unchanged but the text differs, for example a shot count that moved while
        // the length held, so the text is shown without rolling.
        summary_->showText(text);
    }
    // Remembered on every refresh so the next one compares against what is now on screen.
    shownLength_ = length;

    // Auto shots builds from recorded clicks, so with none the button is disabled and its tooltip
    // says why.
    const bool clicks = !model_.events().clicks.empty();
    autoShots_->setEnabled(clicks);
    autoShots_->setToolTip(clicks ? QStringLiteral("Rebuild the zoom shots from your clicks")
                                  : QStringLiteral("This video has no recorded clicks"));
}

void StoryboardHeader::rebuildShots() {
    // The reel's newest step is read on both sides of autoShots; the two values differ only if
    // that call recorded a new step.
    const std::uint64_t before = model_.reel().newestStep();
    model_.autoShots();
    const std::uint64_t step = model_.reel().newestStep();
    // Counted after the model has worked out the new shots; both words stay plural.
    toaster_.show(
        QStringLiteral("%1 shots from %2 clicks").arg(model_.shots().size()).arg(model_.events().clicks.size()),
        QStringLiteral("wand.and.stars"), Ink::accent());
    // Tied only to a step of its own: shots that came out as they were made none.
    stepToast_->tie(step != before ? step : 0);
}

}  // namespace lumivid
