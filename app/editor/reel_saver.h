#pragma once

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/editor/editor_services.h"
#include "app/editor/project_file_watch.h"
#include "app/editor/project_writer.h"
#include "app/editor/reel_edit.h"
#include "app/polish/clock.h"
#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

class FolderHandle;

// Keeps the open reel's project file and the editor's edits in step: the autosave after each
// change, the last save as the editor closes, another program's change to the file (taken in,
// asked about, or kept apart), and the reel's folder followed when it is renamed or moved while
// open. Main thread only; the disk is the writer thread's and the watch's background reads'.
//
// Nothing the user made is written over or dropped without a word:
// - a save first checks that the file still holds what this editor last read or wrote; when
//   another program wrote it since, the save is not made and the change goes where the watch's
//   news goes (taken in, or the user asked);
// - a failed save is told at once (saveFailed) and stays told (saveProblem()) until a save works;
//   a file another program holds open for writing only delays the saves for a few seconds, then
//   counts as a failed save (its edits kept as the recovery copy) until the program lets go;
// - the saves follow the folder by its identity, so a folder renamed in a file manager keeps
//   getting the edits, and one that is gone fails the save and says so.
class ReelSaver : public QObject {
    Q_OBJECT

public:
    // Quiet time after the last change before the project file is written.
    static constexpr std::int64_t kSaveDelayMs = 600;

    // `project` and `edit` are the model's and outlive this object; `project`'s folder changes
    // when the reel's folder moves (folderMoved()).
    ReelSaver(Project& project, ReelEdit& edit, const EditorServices& services, QObject* parent = nullptr);
    ~ReelSaver() override;
    ReelSaver(const ReelSaver&) = delete;
    ReelSaver& operator=(const ReelSaver&) = delete;

    // A change was made: the reel is written kSaveDelayMs after the last one.
    void scheduleSave();
    // Hands the reel to the writer now.
    void saveNow();
    // The user asks for another try after a failure: a failure is told again.
    void retry();
    // The last save, waited for: the edits are on disk, or in the reel's recovery copy
    // (EditorServices::keepAside) when it fails or when another program's change is unanswered.
    // Once only; nothing is written afterwards.
    void close();
    // The same, for a user who leaves the reel and can still be asked: when the edits could be
    // kept nowhere (neither the reel's file nor a recovery copy took them), nothing closes and
    // the failure comes back, for the user to try again or to drop the edits.
    std::optional<Error> closeIfKept();
    // Closes without writing: the user chose to drop the edits that could not be kept.
    void discardAndClose();
    bool isClosed() const { return closed_; }

    // Why the reel's last save failed; none once a save works. The edits are not in the reel's
    // file while it is set.
    const std::optional<Error>& saveProblem() const { return problem_; }
    // Where the edits of the last failed save went: a recovery copy, or nowhere but this editor.
    bool keptAside() const { return keptAside_; }
    // That copy's file, and whether only memory holds it (a logout clears it); as the last copy
    // this saver kept left them.
    std::filesystem::path keptFile() const { return keptCopy_ ? keptCopy_->file : std::filesystem::path(); }
    bool keptUntilLogout() const { return keptCopy_ && keptCopy_->untilLogout; }

    // The reel as saved elsewhere (a new name), taken in so that the next save keeps it.
    void takeProject(const Project& saved);
    // A render wrote `movie`: see EditorModel::rememberMovie.
    bool rememberMovie(const RenderedMovie& movie);

    // Another program's version of the file (its bytes); see EditorModel::takeOutsideChange.
    void takeOutsideChange(const std::string& bytes);
    bool hasOutsideClash() const { return outside_.has_value(); }
    void keepOwnEdits();
    void takeOutsideEdits();

signals:
    // The project's record or its folder changed.
    void projectChanged();
    // The reel's folder has a new place (project().folder()); `from` was its place before.
    void folderMoved(const std::filesystem::path& from);
    // Told once while saves keep failing, again after retry() and at the close. `closed`: the
    // editor is gone (the close's own save failed), so the edits are only where `keptAside` says.
    void saveFailed(const Error& error, bool closed, bool keptAside);
    // saveProblem() came or went.
    void saveProblemChanged();
    // Another program's change was taken in as one step, or clashes with unsaved edits.
    void outsideChange(EditOutcome::Kind kind);

private:
    // What the file held when this editor last read or wrote it; shared with the saves on the
    // writer thread.
    class FileRecord;
    // How one save went beyond its status: another program's file it found, the folder's new
    // place it wrote into.
    struct SaveTry {
        std::optional<std::string> theirs;
        std::optional<std::filesystem::path> movedTo;
        // The write failed and the edits went to the recovery copy: how that went.
        std::optional<Result<EditorServices::KeptCopy>> keptAside;
        // Another program was writing the file: nothing was written, nothing failed.
        bool busy = false;
    };

    // Writes the reel as it is now; `closing` waits for the write and uses the save at close,
    // and then gives whether the edits are kept (in the file or a recovery copy).
    bool save(bool closing);
    // The file is there and cannot be read, or reads again.
    void fileUnreadable(const std::optional<Error>& problem);
    // The save of `project` as a job for the writer (or in place). `keepWhenBusy`: a file held
    // open by another program gets the edits kept apart too.
    ProjectWriter::Save job(const Project& project, const EditorServices::Write& save,
                            const std::shared_ptr<SaveTry>& outcome, bool keepWhenBusy) const;
    // A save's report, on the main thread; `closing` for the last one.
    void saved(const Project& project, const Status& status, const SaveTry& outcome, bool closing);
    // Runs `run` through the writer (or in place) and waits for it.
    Status runAndWait(ProjectWriter::Save run);
    // The close's save when the writer already has this very reel on its way (an autosave that
    // began just before): waited for, not encoded and written a second time. Whether that save
    // wrote it; when it did not, the close saves as ever.
    bool writtenByTheSaveUnderWay();
    // The edits as the reel's recovery copy (EditorServices::keepAside), waited for.
    Result<EditorServices::KeptCopy> keepCopy(const Project& mine);
    // Whether the edits went somewhere: the recovery copy or, failing that, the reel's file.
    bool keepEditsAside();
    void applyOutside(ProjectInfo theirs);
    // The folder was found at `place`.
    void follow(const std::optional<std::filesystem::path>& place);
    void setProblem(std::optional<Error> problem);
    void cancelTimer();

    Project& project_;
    ReelEdit& edit_;
    const EditorServices& services_;

    std::shared_ptr<const FolderHandle> folder_;
    EditorServices::ReadProjectFile read_;
    std::shared_ptr<FileRecord> record_;
    std::optional<Clock::TimerId> timer_;
    std::optional<Error> problem_;
    // A failure was told and saves have not worked since.
    bool told_ = false;
    // The last failed save's edits are in the recovery copy, and where that is.
    bool keptAside_ = false;
    std::optional<EditorServices::KeptCopy> keptCopy_;
    // Since when saves find the file held open for writing by another program (the clock's ms);
    // none while they do not. A copy was kept in that time and no change came since.
    std::optional<std::int64_t> busySince_;
    bool busyCopyCurrent_ = false;
    // The last save at close kept the edits (set by saved() and keepEditsAside()).
    bool closeKept_ = false;
    // closeIfKept() is under way: a failure that keeps nothing leaves the editor open.
    bool mayStayOpen_ = false;
    // Where the saves are written, off the main thread; none writes them in place (tests).
    std::optional<ProjectWriter> writer_;
    // The newest save handed to the writer whose report has not come, and its number; the
    // number of the last handed-over save whose report said the reel was written.
    std::shared_ptr<const Project> handedOver_;
    std::uint64_t handedOverSerial_ = 0;
    std::uint64_t writtenSerial_ = 0;
    // Another program's version of the reel, waiting for the user's choice.
    std::optional<ProjectInfo> outside_;
    std::unique_ptr<ProjectFileWatch> watch_;
    bool closing_ = false;
    bool closed_ = false;
};

}  // namespace lumivid
