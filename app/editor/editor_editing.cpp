#include <QPointer>

#include "app/editor/editor_model.h"
#include "app/log/app_log.h"
#include "app/polish/with_motion.h"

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

}  // namespace

void EditorModel::followSettings(const ProjectSettings& old, bool newShots) {
    if (closed_) return;
    scheduleSave();
    if (newShots) requestThumbs();
    // Only trims, cuts and speeds change the timeline; everything else is a new look for the
    // composition the player already has.
    if (settings().sameStructure(old)) {
        refreshLook();
    } else {
        rebuild();
    }
    if (looksDiffer(settings(), old)) refreshLooks(kLooksAfterChangeSeconds);
}

// Steps of the history move the reel with the motion of the user's choice; the positions of a
// gesture follow the pointer as they are.
void EditorModel::edit(const Change& change) {
    if (closed_) return;
    withMotion([&] { edit_.edit(change); });
}

void EditorModel::undo() {
    if (closed_) return;
    withMotion([&] { edit_.undo(); });
}

void EditorModel::redo() {
    if (closed_) return;
    withMotion([&] { edit_.redo(); });
}

void EditorModel::beginGesture(const QString& name) {
    if (!closed_) edit_.beginGesture(name);
}

void EditorModel::update(const Change& change) {
    if (!closed_) edit_.update(change);
}

void EditorModel::commit() {
    if (!closed_) edit_.commit();
}

void EditorModel::cancel() {
    if (!closed_) edit_.cancel();
}

double EditorModel::moveEdge(double from, double to) { return closed_ ? from : edit_.moveEdge(from, to); }

void EditorModel::slideZoom(double scale, const Shot& shot) {
    if (!closed_) edit_.slideZoom(scale, shot);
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
    // A gesture still open is written as it stands; the next save writes where it ends.
    project_.info().settings = settings();
    emit projectChanged();
    const Status saved = services_.save ? services_.save(project_) : success();
    if (saved) {
        saveFailing_ = false;
        edit_.markSaved();
        return;
    }
    qCWarning(editorLog).noquote() << "Saving the edits of" << QString::fromStdString(project_.folder().string())
                                   << "failed:" << QString::fromStdString(saved.error().describe());
    // Told once while saves keep failing (every change tries again), and always at the close,
    // the last try.
    if (std::exchange(saveFailing_, true) && !closing) return;
    emit saveFailed(saved.error());
}

}  // namespace lumivid
