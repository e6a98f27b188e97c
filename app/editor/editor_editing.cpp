#include "app/editor/editor_model.h"
#include "app/log/app_log.h"
#include "app/polish/with_motion.h"
#include "core/export/movie_names.h"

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

EditOutcome outcomeOf(EditOutcome::Kind kind) {
    EditOutcome outcome;
    outcome.kind = kind;
    return outcome;
}

}  // namespace

void EditorModel::followSettings(const ProjectSettings& old, bool newShots) {
    if (closed_) return;
    scheduleSave();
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

bool EditorModel::rememberMovie(const RenderedMovie& movie) {
    if (closed_) return false;
    MovieNames::remember(project_.info().renderedMovies, movie);
    if (outside_) return false;
    saveNow();
    return true;
}

void EditorModel::takeOutsideChange(const std::string& bytes) {
    if (closed_) return;
    auto decoded = ProjectInfo::decodeFile(bytes);
    if (!decoded) {
        // Half-written or hand-broken: the reel as the editor has it stays, and is saved as usual.
        qCWarning(editorLog).noquote() << "The project file of" << QString::fromStdString(project_.folder().string())
                                       << "changed but does not read:"
                                       << QString::fromStdString(decoded.error().describe());
        return;
    }
    ProjectInfo mine = project_.info();
    mine.settings = settings();
    if (*decoded == mine) return;
    // Only what lies beside the settings changed (a name; a movie a render remembered once its
    // editor had closed, with the reel open again): the file's settings are still the ones this
    // editor last wrote or read, so edits not yet saved clash with nothing.
    if (decoded->settings == settings() || (!outside_ && decoded->settings == project_.info().settings)) {
        project_.info() = std::move(*decoded);
        emit projectChanged();
        return;
    }
    if (edit_.isClean() && !edit_.gestureOpen() && !outside_) {
        applyOutside(std::move(*decoded));
        emit commandDone(outcomeOf(EditOutcome::Kind::outsideChangeTaken));
        return;
    }
    // Nothing is written until the user has chosen: the next save would lose one side.
    const bool asked = outside_.has_value();
    outside_ = std::move(*decoded);
    cancelTimer(saveTimer_);
    if (!asked) emit commandDone(outcomeOf(EditOutcome::Kind::outsideChangeClash));
}

void EditorModel::applyOutside(ProjectInfo theirs) {
    const ProjectSettings settings = theirs.settings;
    theirs.settings = this->settings();
    project_.info() = std::move(theirs);
    emit projectChanged();
    withMotion([&] {
        edit_.edit([&settings](ProjectSettings& value) { value = settings; },
                   QStringLiteral("Changes Made Outside Lumivid"));
    });
}

void EditorModel::keepOwnEdits() {
    if (closed_ || !outside_) return;
    outside_.reset();
    saveNow();
}

void EditorModel::takeOutsideEdits() {
    if (closed_ || !outside_) return;
    ProjectInfo theirs = std::move(*outside_);
    outside_.reset();
    applyOutside(std::move(theirs));
}

void EditorModel::saveProject(bool closing) {
    cancelTimer(saveTimer_);
    // While the user chooses between these edits and another program's, neither is written.
    if (outside_ && !closing) return;
    // A gesture still open is written as it stands; the next save writes where it ends.
    project_.info().settings = settings();
    emit projectChanged();
    if (outside_ && services_.keepAside) {
        keepEditsAside();
        return;
    }
    if (!services_.save) return;
    // Its own writes are no news to the watch.
    if (watch_) {
        if (auto bytes = project_.info().encodeFile()) watch_->expect(*bytes);
    }
    if (!writer_) {
        savedAs(project_, services_.save(project_), closing);
        return;
    }
    // The disk is the writer's: the main thread hands it a copy and goes on. At the close the
    // model waits for the last write, which is where the edits must be on disk.
    writer_->submit(project_, services_.save,
                    [this, saved = project_, closing](const Status& status) { savedAs(saved, status, closing); });
    // Its report, given before this returns, tells of a failure.
    if (closing) (void)writer_->waitForIdle();
}

void EditorModel::keepEditsAside() {
    // Closing unanswered chooses neither side over the other: the file keeps the other
    // program's change, these edits become the reel's recovery copy, and the next open asks.
    // Only where no copy can be kept are the edits written into the reel after all: of the two
    // losses, the user's own work is the worse.
    auto keptAside = std::make_shared<bool>(false);
    auto keep = [keepAside = services_.keepAside, save = services_.save, keptAside](const Project& mine) -> Status {
        if (Status kept = keepAside(mine)) {
            *keptAside = true;
            return kept;
        }
        return save ? save(mine) : success();
    };
    auto told = [this, mine = project_, keptAside](const Status& status) {
        if (!*keptAside) {
            savedAs(mine, status, /*closing=*/true);
            return;
        }
        qCWarning(editorLog).noquote() << "Another program changed the project file of"
                                       << QString::fromStdString(mine.folder().string())
                                       << "and no choice was made before the editor closed: the file is left as "
                                          "it is, the edits are kept for the next open to offer";
    };
    if (!writer_) {
        told(keep(project_));
        return;
    }
    // Through the writer, behind any save still on its way: one that works drops the reel's
    // copy, which must not be this one.
    writer_->submit(project_, keep, told);
    (void)writer_->waitForIdle();
}

void EditorModel::savedAs(const Project& saved, const Status& status, bool closing) {
    if (status) {
        saveFailing_ = false;
        // Only what is still being edited is clean: an edit made while the write ran is not.
        if (saved.info().settings == settings()) edit_.markSaved();
        if (services_.saved) services_.saved(saved);
        return;
    }
    qCWarning(editorLog).noquote() << "Saving the edits of" << QString::fromStdString(saved.folder().string())
                                   << "failed:" << QString::fromStdString(status.error().describe());
    // Told once while saves keep failing (every change tries again), and always at the close,
    // the last try.
    if (std::exchange(saveFailing_, true) && !closing) return;
    emit saveFailed(status.error());
}

}  // namespace lumivid
