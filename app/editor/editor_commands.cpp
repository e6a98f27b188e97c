#include <algorithm>
#include <cstdint>

#include "app/editor/editor_model.h"
#include "app/log/app_log.h"
#include "app/settings/settings_store.h"
#include "app/polish/with_motion.h"

// The shot commands as the editor offers them: each finds the shot it acts on (the selected
// one, else the one under the playhead), hands the command to the reel's edit and reports what
// came of it (the presenter tells the user).

namespace lumivid {

namespace {

const char* commandOutcomeName(EditOutcome::Kind kind) {
    switch (kind) {
        case EditOutcome::Kind::nothing: return "nothing";
        case EditOutcome::Kind::done: return "done";
        case EditOutcome::Kind::cut: return "cut";
        case EditOutcome::Kind::restored: return "restored";
        case EditOutcome::Kind::speedCycled: return "speed cycled";
        case EditOutcome::Kind::splitRefused: return "split refused";
        case EditOutcome::Kind::outsideChangeTaken: return "outside change taken";
        case EditOutcome::Kind::outsideChangeClash: return "outside change clashes";
    }
    return "?";
}

}  // namespace

double EditorModel::defaultZoom() const {
    return services_.settings != nullptr ? services_.settings->value(SettingsStore::defaultZoom)
                                         : SettingsStore::defaultZoom.fallback;
}

std::optional<Shot> EditorModel::targetShot() const { return edit_.targetShot(clock().time()); }

void EditorModel::undoCut(std::uint64_t step, const ProjectSettings& afterCut, const Shot& shot) {
    if (closed_) return;
    withMotion([&] { edit_.undoCut(step, afterCut, shot); });
    followSelection();
}

// Every command runs in the motion of the user's choice and is told as it came out.
template <typename Command>
void EditorModel::run(Command&& command) {
    if (closed_) return;
    EditOutcome outcome;
    const std::uint64_t newest = edit_.newestStep();
    withMotion([&] { outcome = command(); });
    if (outcome.kind == EditOutcome::Kind::nothing) return;
    // The step the command made, so what is told of it can go when it is undone.
    if (outcome.step == 0 && edit_.newestStep() != newest) outcome.step = edit_.newestStep();
    // One line a command, so a run that goes wrong afterwards (a quit, a save) shows what the
    // user had just done, and when.
    QString told = QStringLiteral("command: %1").arg(QLatin1String(commandOutcomeName(outcome.kind)));
    if (outcome.shot.number > 0) told += QStringLiteral(", shot %1").arg(outcome.shot.number);
    if (outcome.kind == EditOutcome::Kind::speedCycled) told += QStringLiteral(", rate %1").arg(outcome.rate);
    qCInfo(editorLog).noquote() << told;
    emit commandDone(outcome);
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

void EditorModel::splitAtPlayhead() { run([&] { return edit_.split(clock().time()); }); }

void EditorModel::autoShots() { run([&] { return edit_.autoShots(events().clicks, defaultZoom()); }); }

void EditorModel::applyLook(const Look& look) { run([&] { return edit_.applyLook(look); }); }

void EditorModel::clearTrim() { run([&] { return edit_.clearTrim(); }); }

void EditorModel::trimStartHere() { run([&] { return edit_.trimStartHere(clock().time()); }); }

void EditorModel::trimEndHere() { run([&] { return edit_.trimEndHere(clock().time()); }); }

void EditorModel::setAspect(AspectRatio aspect) { run([&] { return edit_.setAspect(aspect); }); }

void EditorModel::nudgeBoundary(double boundary, double step) { run([&] { return edit_.nudgeBoundary(boundary, step); }); }

}  // namespace lumivid
