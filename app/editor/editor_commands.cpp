#include <QPointer>

#include <algorithm>

#include "app/editor/editor_model.h"
#include "app/settings/settings_store.h"
#include "app/theme/ink.h"
#include "core/model/auto_zoom.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"

// The shot commands: each decides which shot it acts on, refuses what makes no sense, and
// makes its change one undo step through edit().

namespace lumivid {

namespace {

// The shortest stretch the two trims keep between them.
constexpr double kTrimGapSeconds = 0.5;
// Where the second half of a split is selected, just past the split.
constexpr double kAfterSplitSeconds = 0.01;

// The speed after `rate` in the cycle 1, 2, 4, 8, 1; a rate between steps goes to the next.
double nextSpeed(double rate) {
    const double nudged = rate + 0.01;
    if (nudged < 1) return 1;
    if (nudged < 2) return 2;
    if (nudged < 4) return 4;
    if (nudged < 8) return 8;
    return 1;
}

}  // namespace

double EditorModel::defaultZoom() const {
    return services_.settings != nullptr ? services_.settings->value(SettingsStore::defaultZoom)
                                         : SettingsStore::defaultZoom.fallback;
}

std::optional<Shot> EditorModel::targetShot() const {
    // A selection that no longer falls inside any shot gives way to the playhead.
    if (selectedShotTime_) {
        if (std::optional<Shot> selected = Storyboard::shot(*selectedShotTime_, shots_)) return selected;
    }
    return Storyboard::shot(clock_.time(), shots_);
}

void EditorModel::setZoom(double scale, const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (!target || target->kind == Shot::Kind::cut) return;
    edit([&](ProjectSettings& settings) { Storyboard::setZoom(settings, *target, scale); });
    // The shot the user acted on becomes the selected one; a selection already made stays.
    if (!selectedShotTime_) setSelectedShotTime(target->mid());
}

void EditorModel::setSpeed(double rate, const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (!target || target->kind == Shot::Kind::cut) return;
    edit([&](ProjectSettings& settings) { Storyboard::setSpeed(settings, *target, rate); });
    if (!selectedShotTime_) setSelectedShotTime(target->mid());
}

void EditorModel::toggleZoom() {
    const std::optional<Shot> target = targetShot();
    if (!target || target->kind == Shot::Kind::cut) return;
    setZoom(target->kind == Shot::Kind::zoom ? 1.0 : defaultZoom(), target);
}

void EditorModel::cycleSpeed() {
    const std::optional<Shot> target = targetShot();
    if (!target || target->kind == Shot::Kind::cut) return;
    const double next = nextSpeed(target->rate);
    setSpeed(next, target);
    const QString text = next == 1 ? QStringLiteral("Shot %1 at normal speed").arg(target->number)
                                   : QStringLiteral("Shot %1 at %2×").arg(target->number).arg(int(next));
    toast(text, QStringLiteral("forward.fill"), Ink::speed());
}

void EditorModel::cutShot(const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (!target) return;
    if (target->kind == Shot::Kind::cut) {
        restoreShot(*target);
        return;
    }
    const Shot cut = *target;
    if (!record([&cut](ProjectSettings& settings) { Storyboard::cut(settings, cut); })) return;
    const std::uint64_t step = history_.back().id;
    const QString text = QStringLiteral("Shot %1 cut · %2 shorter")
                             .arg(cut.number)
                             .arg(QString::fromStdString(shortDuration(cut.sourceDuration())));
    toast(text, QStringLiteral("scissors"), Ink::cut(), QStringLiteral("Undo"),
          [model = QPointer<EditorModel>(this), step, afterCut = settings_, cut] {
              if (model && !model->isClosed()) model->undoCut(step, afterCut, cut);
          });
}

void EditorModel::restoreShot(const Shot& shot) {
    edit([&shot](ProjectSettings& settings) { Storyboard::restore(settings, shot); });
}

void EditorModel::joinWithNext(const Shot& shot) {
    edit([&](ProjectSettings& settings) { Storyboard::joinWithNext(settings, shot, duration_); });
    // Inside the joined shot; on the last shot, which joins nothing, that shot.
    setSelectedShotTime(shot.mid());
}

void EditorModel::splitAtPlayhead() {
    const double at = clock_.time();
    ProjectSettings trial = settings_;
    if (!Storyboard::split(trial, at, duration_)) {
        if (services_.beep) services_.beep();
        toast(QStringLiteral("Too close to a shot edge to split"), QStringLiteral("scissors"), Ink::text2());
        return;
    }
    edit([&](ProjectSettings& settings) { Storyboard::split(settings, at, duration_); });
    setSelectedShotTime(at + kAfterSplitSeconds);
}

void EditorModel::autoShots() {
    const double level = defaultZoom();
    edit([&](ProjectSettings& settings) { settings.zooms = AutoZoom::segments(events_->clicks, duration_, level); });
    setSelectedShotTime(std::nullopt);
}

void EditorModel::applyLook(const Look& look) {
    edit([&look](ProjectSettings& settings) { look.apply(settings); });
}

void EditorModel::clearTrim() {
    edit([](ProjectSettings& settings) {
        settings.trimStart = 0;
        settings.trimEnd.reset();
    });
}

void EditorModel::trimStartHere() {
    const double at = clock_.time();
    edit([&](ProjectSettings& settings) {
        const double end = settings.trimEnd.value_or(duration_);
        // Half a second before the end, and never before the recording starts.
        settings.trimStart = std::max(0.0, std::min(at, end - kTrimGapSeconds));
    });
}

void EditorModel::trimEndHere() {
    const double at = clock_.time();
    edit([&](ProjectSettings& settings) {
        // Half a second after the start, and never past the recording's end.
        settings.trimEnd = std::min(duration_, std::max(at, settings.trimStart + kTrimGapSeconds));
    });
}

void EditorModel::setAspect(AspectRatio aspect) {
    edit([aspect](ProjectSettings& settings) { settings.aspect = aspect; });
}

void EditorModel::nudgeBoundary(double boundary, double step) {
    edit([&](ProjectSettings& settings) { Storyboard::moveBoundary(settings, boundary, boundary + step, duration_); });
}

}  // namespace lumivid
