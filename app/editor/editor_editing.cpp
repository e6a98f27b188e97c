#include <QPointer>

#include "app/editor/editor_model.h"
#include "app/log/app_log.h"
#include "app/polish/toaster.h"
#include "app/polish/with_motion.h"
#include "app/theme/ink.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"

// Editing, undo and saving: every change of the reel is a write of settings(), and the model
// answers every write the same way, whoever made it.

namespace lumivid {

namespace {

constexpr double kLooksAfterChangeSeconds = 0.35;

// Whether the Look previews show a difference between the two settings: they draw the reel's
// own aspect, pointer, camera, zooms and backdrop under each Look's frame.
bool looksDiffer(const ProjectSettings& a, const ProjectSettings& b) {
    return a.aspect != b.aspect || a.showCamera != b.showCamera || a.showCursor != b.showCursor ||
           a.cursorSize != b.cursorSize || a.camShape != b.camShape || a.camCorner != b.camCorner ||
           a.camSize != b.camSize || a.zooms != b.zooms || a.solidHex != b.solidHex ||
           a.gradientIndex != b.gradientIndex || a.background != b.background;
}

// The error's own words, as the end of a sentence.
QString reasonOf(const Error& error) {
    QString reason = QString::fromStdString(error.message).trimmed();
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    // "The reel could not be saved" reads on after the colon as "the reel…"; a name in
    // capitals ("FFmpeg") keeps its case.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower()) reason[0] = reason[0].toLower();
    return reason.isEmpty() ? QStringLiteral("the disk did not take the file") : reason;
}

}  // namespace

void EditorModel::setSettings(const ProjectSettings& value) {
    if (closed_) return;
    const ProjectSettings old = settings_;
    settings_ = value;
    // The shots are part of what observers read when they hear of the write: worked out
    // before they are told, so that no view draws new settings over the old shots.
    bool newShots = false;
    if (std::vector<Shot> shots = Storyboard::shots(settings_, duration_); shots != shots_) {
        shots_ = std::move(shots);
        newShots = true;
    }
    // Observers hear every write; only a change is answered.
    emit settingsChanged();
    if (settings_ != old) followSettings(old, newShots);
}

void EditorModel::followSettings(const ProjectSettings& old, bool newShots) {
    scheduleSave();
    if (newShots) requestThumbs();
    // Only trims, cuts and speeds change the timeline; everything else is a new look for the
    // composition the player already has.
    if (settings_.sameStructure(old)) {
        refreshLook();
    } else {
        rebuild();
    }
    if (looksDiffer(settings_, old)) refreshLooks(kLooksAfterChangeSeconds);
}

void EditorModel::writeAnimated(const ProjectSettings& value) {
    withMotion([&] { setSettings(value); });
}

void EditorModel::setCanUndo(bool value) {
    if (std::exchange(canUndo_, value) != value) emit canUndoChanged();
}

void EditorModel::setCanRedo(bool value) {
    if (std::exchange(canRedo_, value) != value) emit canRedoChanged();
}

void EditorModel::pushStep(const ProjectSettings& before) {
    history_.push_back({before, nextStepId_++});
    // One out for one in: a history that beginEdgeDrag() took past the limit shrinks by one.
    if (history_.size() > kHistoryLimit) history_.erase(history_.begin());
    future_.clear();
}

bool EditorModel::record(const Change& change) {
    if (closed_) return false;
    ProjectSettings working = settings_;
    change(working);
    if (working == settings_) return false;
    pushStep(settings_);
    writeAnimated(working);
    setCanUndo(true);
    setCanRedo(false);
    return true;
}

void EditorModel::edit(const Change& change) { record(change); }

void EditorModel::recordStep(const ProjectSettings& before) {
    if (closed_ || before == settings_) return;
    pushStep(before);
    setCanUndo(true);
    setCanRedo(false);
}

void EditorModel::undo() {
    if (closed_ || history_.empty()) return;
    Step step = std::move(history_.back());
    history_.pop_back();
    future_.push_back({settings_, step.id});
    writeAnimated(step.settings);
    setCanUndo(!history_.empty());
    setCanRedo(true);
}

void EditorModel::redo() {
    if (closed_ || future_.empty()) return;
    Step step = std::move(future_.back());
    future_.pop_back();
    history_.push_back({settings_, step.id});
    writeAnimated(step.settings);
    setCanUndo(true);
    setCanRedo(!future_.empty());
}

void EditorModel::beginEdgeDrag() {
    if (closed_) return;
    // Recorded even if the drag moves nothing, so that the drag is always one step to undo.
    history_.push_back({settings_, nextStepId_++});
    future_.clear();
    setCanUndo(true);
    setCanRedo(false);
}

void EditorModel::undoCut(std::uint64_t step, const ProjectSettings& afterCut, const Shot& shot) {
    // Only the cut: when it is still the newest step and nothing was written since, that step
    // goes; otherwise undoing would take later edits with it, so the shot comes back as an
    // edit of its own.
    if (!history_.empty() && history_.back().id == step && settings_ == afterCut) {
        undo();
        return;
    }
    edit([&shot](ProjectSettings& settings) { Storyboard::restore(settings, shot); });
}

void EditorModel::scheduleSave() {
    cancelTimer(saveTimer_);
    saveTimer_ = timers().schedule(kSaveDelayMs, [this] {
        saveTimer_.reset();
        saveNow();
    });
}

void EditorModel::saveNow() {
    if (closed_) return;
    saveProject(/*closing=*/false);
}

void EditorModel::takeProject(const Project& saved) {
    if (closed_ || saved.folder() != project_.folder()) return;
    ProjectInfo info = saved.info();
    info.settings = project_.info().settings;
    if (info == project_.info()) return;
    project_.info() = std::move(info);
    emit projectChanged();
}

void EditorModel::saveProject(bool closing) {
    cancelTimer(saveTimer_);
    project_.info().settings = settings_;
    emit projectChanged();
    const Status saved = services_.save ? services_.save(project_) : success();
    if (saved) {
        saveFailing_ = false;
        return;
    }
    qCWarning(editorLog).noquote() << "Saving the edits of" << QString::fromStdString(project_.folder().string())
                                   << "failed:" << QString::fromStdString(saved.error().describe());
    // Told once while saves keep failing (every change tries again), and always at the close,
    // the last try.
    if (std::exchange(saveFailing_, true) && !closing) return;
    toast(QStringLiteral("Couldn’t save your edits: %1").arg(reasonOf(saved.error())),
          QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void EditorModel::toast(const QString& text, const QString& symbol, const QColor& tint,
                        std::optional<QString> actionTitle, std::function<void()> action) {
    services_.toaster->show(text, symbol, tint, std::move(actionTitle), std::move(action));
}

}  // namespace lumivid
