#include "app/editor/editor_model.h"

#include <optional>

#include "app/log/app_log.h"
#include "app/polish/with_motion.h"
#include "core/shots/storyboard.h"

// Editing and saving as the editor sees them: the reel's edit (ReelEdit) makes every change, and
// the model answers each the same way, whoever made it (a save, thumbnails, a new composition or
// only a new look); the saves go to the writer thread.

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

// Whether what the frames show differs between the two settings: anything but the user splits
// (which change the shots, not a frame) and the timeline (trims, cuts, speeds).
bool framesDiffer(const ProjectSettings& a, ProjectSettings b) {
    b.splits = a.splits;
    b.trimStart = a.trimStart;
    b.trimEnd = a.trimEnd;
    b.cuts = a.cuts;
    b.speeds = a.speeds;
    return a != b;
}

}  // namespace

void EditorModel::followSettings(const ProjectSettings& old, bool newShots) {
    if (closed_) return;
    saver_.scheduleSave();
    if (newShots) pictures_.followShots();
    // Only trims, cuts and speeds change the timeline; everything else is a new look for the
    // composition the player already has.
    const bool sameTimeline = settings().sameStructure(old);
    if (sameTimeline) {
        session_.followLook();
    } else {
        session_.followTimeline();
    }
    if (looksDiffer(settings(), old)) pictures_.refreshLooks(kLooksAfterChangeSeconds);
    // For the views that draw only a part of the reel: each hears of its own part, and a
    // change of several parts at once (a write from outside the history) tells each.
    if (newShots) emit shotsChanged();
    if (!sameTimeline) emit timelineChanged();
    if (framesDiffer(settings(), old)) emit lookChanged();
}

// Steps of the history move the reel with the motion of the user's choice; the positions of a
// gesture follow the pointer as they are.
void EditorModel::edit(const Change& change) {
    if (closed_) return;
    withMotion([&] { edit_.edit(change); });
}

void EditorModel::undo() {
    if (closed_) return;
    const int depth = edit_.undoDepth();
    withMotion([&] { edit_.undo(); });
    // Only a step taken back moves anything; an undo with nothing to undo leaves the playhead.
    if (edit_.undoDepth() != depth) followSelection();
}

void EditorModel::redo() {
    if (closed_) return;
    const int depth = edit_.undoDepth();
    withMotion([&] { edit_.redo(); });
    if (edit_.undoDepth() != depth) followSelection();
}

void EditorModel::followSelection() {
    // The stage names the shot under the playhead, the inspector and the storyboard the selected
    // one: a step that brings a selection back brings the playhead into that shot, unless it
    // stands there already.
    const std::optional<Shot> selected = selectedShot();
    if (!selected) return;
    const std::optional<Shot> under = Storyboard::shot(clock().time(), shots());
    if (under && under->key == selected->key) return;
    select(selected, true);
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

void EditorModel::saveNow() {
    if (!closed_) saver_.saveNow();
}

void EditorModel::retrySave() {
    if (!closed_) saver_.retry();
}

void EditorModel::takeProject(const Project& saved) {
    if (!closed_) saver_.takeProject(saved);
}

bool EditorModel::rememberMovie(const RenderedMovie& movie) { return !closed_ && saver_.rememberMovie(movie); }

void EditorModel::takeOutsideChange(const std::string& bytes) {
    if (!closed_) saver_.takeOutsideChange(bytes);
}

void EditorModel::keepOwnEdits() {
    if (!closed_) saver_.keepOwnEdits();
}

void EditorModel::takeOutsideEdits() {
    if (!closed_) saver_.takeOutsideEdits();
}

}  // namespace lumivid
