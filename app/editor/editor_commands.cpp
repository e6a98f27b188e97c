#include <QPointer>

#include <algorithm>

#include "app/editor/editor_model.h"
#include "app/settings/settings_store.h"
#include "app/polish/toaster.h"
#include "app/polish/with_motion.h"
#include "app/theme/ink.h"
#include "core/model/time_format.h"

// The shot commands as the editor offers them: each finds the shot it acts on (the selected
// one, else the one under the playhead), hands the command to the reel's edit and tells the
// user what came of it.

namespace lumivid {

double EditorModel::defaultZoom() const {
    return services_.settings != nullptr ? services_.settings->value(SettingsStore::defaultZoom)
                                         : SettingsStore::defaultZoom.fallback;
}

std::optional<Shot> EditorModel::targetShot() const { return edit_.targetShot(clock_.time()); }

void EditorModel::tell(const EditOutcome& outcome) {
    switch (outcome.kind) {
    case EditOutcome::Kind::nothing:
    case EditOutcome::Kind::done:
        return;
    case EditOutcome::Kind::speedCycled: {
        const QString text = outcome.rate == 1
                                 ? QStringLiteral("Shot %1 at normal speed").arg(outcome.shot.number)
                                 : QStringLiteral("Shot %1 at %2×").arg(outcome.shot.number).arg(int(outcome.rate));
        toast(text, QStringLiteral("forward.fill"), Ink::speed());
        return;
    }
    case EditOutcome::Kind::cut: {
        const Shot cut = outcome.shot;
        const QString text = QStringLiteral("Shot %1 cut · %2 shorter")
                                 .arg(cut.number)
                                 .arg(QString::fromStdString(shortDuration(cut.sourceDuration())));
        toast(text, QStringLiteral("scissors"), Ink::cut(), QStringLiteral("Undo"),
              [model = QPointer<EditorModel>(this), step = outcome.step, afterCut = settings(), cut] {
                  if (model && !model->isClosed()) {
                      withMotion([&] { model->edit_.undoCut(step, afterCut, cut); });
                  }
              });
        return;
    }
    case EditOutcome::Kind::splitRefused:
        if (services_.beep) services_.beep();
        toast(QStringLiteral("Too close to a shot edge to split"), QStringLiteral("scissors"), Ink::text2());
        return;
    }
}

// Every command runs in the motion of the user's choice and is told as it came out.
template <typename Command>
void EditorModel::run(Command&& command) {
    if (closed_) return;
    EditOutcome outcome;
    withMotion([&] { outcome = command(); });
    tell(outcome);
}

void EditorModel::setZoom(double scale, const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (target) run([&] { return edit_.setZoom(scale, *target); });
}

void EditorModel::setSpeed(double rate, const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (target) run([&] { return edit_.setSpeed(rate, *target); });
}

void EditorModel::toggleZoom() {
    const std::optional<Shot> target = targetShot();
    if (!target || target->kind == Shot::Kind::cut) return;
    setZoom(target->kind == Shot::Kind::zoom ? 1.0 : defaultZoom(), target);
}

void EditorModel::cycleSpeed() {
    if (const std::optional<Shot> target = targetShot()) run([&] { return edit_.cycleSpeed(*target); });
}

void EditorModel::cutShot(const std::optional<Shot>& shot) {
    const std::optional<Shot> target = shot ? shot : targetShot();
    if (target) run([&] { return edit_.cut(*target); });
}

void EditorModel::restoreShot(const Shot& shot) { run([&] { return edit_.restore(shot); }); }

void EditorModel::joinWithNext(const Shot& shot) { run([&] { return edit_.joinWithNext(shot); }); }

void EditorModel::splitAtPlayhead() { run([&] { return edit_.split(clock_.time()); }); }

void EditorModel::autoShots() { run([&] { return edit_.autoShots(events_->clicks, defaultZoom()); }); }

void EditorModel::applyLook(const Look& look) { run([&] { return edit_.applyLook(look); }); }

void EditorModel::clearTrim() { run([&] { return edit_.clearTrim(); }); }

void EditorModel::trimStartHere() { run([&] { return edit_.trimStartHere(clock_.time()); }); }

void EditorModel::trimEndHere() { run([&] { return edit_.trimEndHere(clock_.time()); }); }

void EditorModel::setAspect(AspectRatio aspect) { run([&] { return edit_.setAspect(aspect); }); }

void EditorModel::nudgeBoundary(double boundary, double step) { run([&] { return edit_.nudgeBoundary(boundary, step); }); }

}  // namespace lumivid
