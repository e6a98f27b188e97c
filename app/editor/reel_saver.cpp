#include "app/editor/reel_saver.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "app/log/app_log.h"
#include "app/polish/with_motion.h"
#include "core/common/folder_handle.h"
#include "core/export/movie_names.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

namespace {

QString folderText(const std::filesystem::path& folder) { return QString::fromStdString(folder.string()); }

// A save that gives up after this many other programs' writes in a row as the editor closes
// keeps the edits apart instead: the file is someone else's to write just now.
constexpr int kClosingTries = 3;
// Another program writing the reel's file keeps it a moment at most; the save tries again then.
constexpr std::int64_t kBusyRetryMs = 200;
// One that keeps holding it open for writing this long is no writer finishing its write: the
// edits go to the recovery copy, as for a failed save, and the user is told the reel is not
// saved. The saves go on trying, and the first that works ends it.
constexpr std::int64_t kBusyKeepAfterMs = 3000;

}  // namespace

// What the reel's file held when this editor last read it, wrote it or took in another
// program's version of it: the content a save may write over. Read by the saves on the writer
// thread, so behind a lock.
class ReelSaver::FileRecord {
public:
    // `hash`: of bytes that decode to `known` (ProjectFileWatch::contentHash), when there are.
    FileRecord(ProjectInfo known, std::optional<std::size_t> hash) : known_(std::move(known)), hash_(hash) {}

    void know(ProjectInfo info, std::optional<std::size_t> hash = std::nullopt) {
        const std::lock_guard guard(lock_);
        known_ = std::move(info);
        hash_ = hash;
    }
    ProjectInfo known() const {
        const std::lock_guard guard(lock_);
        return known_;
    }
    // Whether `bytes`, the file as it is now, is another program's: neither what this editor
    // knows the file to hold nor what it is about to write (`mine`, whose encoding hashes to
    // `mineHash`). A file that does not read as a reel (half written, hand broken) is nobody's
    // version; the save puts the reel back, as ever. The file is told by its bytes first: a
    // large reel's record takes a while to read, and the file nearly always holds what this
    // editor wrote last.
    bool isOutside(const std::string& bytes, std::size_t mineHash, const ProjectInfo& mine) const {
        const std::size_t hash = ProjectFileWatch::contentHash(bytes);
        if (hash == mineHash) return false;
        {
            const std::lock_guard guard(lock_);
            if (hash_ == hash) return false;
        }
        const auto decoded = ProjectInfo::decodeFile(bytes);
        if (!decoded || *decoded == mine) return false;
        const std::lock_guard guard(lock_);
        return *decoded != known_;
    }

private:
    mutable std::mutex lock_;
    ProjectInfo known_;
    std::optional<std::size_t> hash_;
};

ReelSaver::ReelSaver(Project& project, ReelEdit& edit, const EditorServices& services, QObject* parent)
    : QObject(parent),
      project_(project),
      edit_(edit),
      services_(services),
      folder_(std::make_shared<FolderHandle>(project.folder())) {
    if (services_.saveOffMainThread) writer_.emplace();
    // What a save reads just before it writes, and the watch every interval: the file as it is.
    read_ = services_.readProjectFile;
    if (!read_ && services_.watchIntervalMs > 0) {
        read_ = [](const Project& reel) { return ProjectFileWatch::readFile(reel.infoURL().string()); };
    }
    // What was read, as this editor writes it: a file that holds these bytes holds the reel as
    // opened, and is no news to the watch (its bytes may differ in layout; a change of content is).
    std::optional<std::string> opened;
    if (read_) {
        if (auto bytes = project_.info().encodeFile()) opened = std::move(*bytes);
    }
    record_ = std::make_shared<FileRecord>(
        project_.info(), opened ? std::optional(ProjectFileWatch::contentHash(*opened)) : std::nullopt);
    if (services_.watchIntervalMs <= 0) return;
    // The read runs off the main thread, in the folder where it is now.
    watch_ = std::make_unique<ProjectFileWatch>(
        *services_.clock, services_.work, services_.watchIntervalMs,
        [read = read_, folder = folder_, reel = project_]() -> ProjectFileWatch::Reading {
            const std::optional<std::filesystem::path> place = folder->place();
            if (!place) return {};
            return {place, read(Project(*place, reel.info()))};
        },
        [this](const std::string& bytes) { takeOutsideChange(bytes); },
        [this](const std::optional<std::filesystem::path>& place) { follow(place); },
        [this](const std::optional<Error>& problem) { fileUnreadable(problem); });
    if (opened) watch_->expect(*opened);
}

ReelSaver::~ReelSaver() = default;

void ReelSaver::cancelTimer() {
    if (timer_) services_.clock->cancel(*timer_);
    timer_.reset();
}

void ReelSaver::scheduleSave() {
    if (closed_) return;
    // A change: a copy kept while the file was held no longer holds it.
    busyCopyCurrent_ = false;
    cancelTimer();
    timer_ = services_.clock->schedule(kSaveDelayMs, [this] {
        timer_.reset();
        saveNow();
    });
}

void ReelSaver::saveNow() {
    if (closed_) return;
    save(/*closing=*/false);
}

void ReelSaver::retry() {
    told_ = false;
    saveNow();
}

void ReelSaver::close() {
    if (closed_) return;
    closing_ = true;
    watch_.reset();
    cancelTimer();
    save(/*closing=*/true);
    closed_ = true;
}

std::optional<Error> ReelSaver::closeIfKept() {
    if (closed_) return std::nullopt;
    closing_ = true;
    mayStayOpen_ = true;
    cancelTimer();
    const bool kept = save(/*closing=*/true);
    mayStayOpen_ = false;
    if (!kept) {
        // Still open, still watching, still saving after each change: the user decides.
        closing_ = false;
        return problem_.value_or(Error{ErrorDomain::lumivid, "The edits could not be kept."});
    }
    watch_.reset();
    closed_ = true;
    return std::nullopt;
}

void ReelSaver::discardAndClose() {
    if (closed_) return;
    qCWarning(editorLog).noquote() << "The unsaved edits of" << folderText(project_.folder())
                                   << "are dropped, as the user chose: they could not be kept";
    watch_.reset();
    cancelTimer();
    // A write handed over before stays a write; nothing new goes after it.
    if (writer_) (void)writer_->waitForIdle();
    closed_ = true;
}

void ReelSaver::fileUnreadable(const std::optional<Error>& problem) {
    if (closed_) return;
    if (!problem) {
        qCInfo(editorLog).noquote() << "The project file of" << folderText(project_.folder()) << "reads again";
        return;
    }
    qCWarning(editorLog).noquote() << "The project file of" << folderText(project_.folder())
                                   << "was changed by another program and cannot be read:"
                                   << QString::fromStdString(problem->describe());
    // Edits not saved yet must not wait for the next change to be kept: the save finds the file
    // unreadable, writes nothing over it and keeps them as the recovery copy.
    if (!edit_.isClean()) saveNow();
}

void ReelSaver::takeProject(const Project& saved) {
    if (closed_ || saved.folder() != project_.folder()) return;
    ProjectInfo info = saved.info();
    info.settings = project_.info().settings;
    if (info == project_.info()) return;
    project_.info() = std::move(info);
    emit projectChanged();
}

bool ReelSaver::rememberMovie(const RenderedMovie& movie) {
    if (closed_) return false;
    MovieNames::remember(project_.info().renderedMovies, movie);
    if (outside_) return false;
    saveNow();
    return true;
}

ProjectWriter::Save ReelSaver::job(const Project& project, const EditorServices::Write& save,
                                   const std::shared_ptr<SaveTry>& outcome, bool keepWhenBusy) const {
    ProjectFileWatch::Expect expect = watch_ ? watch_->expecter() : ProjectFileWatch::Expect{};
    auto write = [project, save, outcome, read = read_, folder = folder_, record = record_,
                  expect = std::move(expect)]() -> Status {
        const std::optional<std::filesystem::path> place = folder->place();
        if (!place) {
            return Error::fromLibrary(ErrorDomain::fileSystem, ENOENT,
                                      "The reel's folder is gone: it was deleted or moved to another disk.",
                                      project.folder().string());
        }
        // A copy only when the folder moved: a large reel's record is megabytes.
        std::optional<Project> moved;
        if (*place != project.folder()) {
            moved.emplace(*place, project.info());
            outcome->movedTo = *place;
        }
        const Project& target = moved ? *moved : project;
        // Encoded once, here: the comparison with the file, the watch and the write all take
        // these bytes, and a large reel's record takes a while to encode.
        const auto mine = target.info().encodeFile();
        if (!mine) return mine.error();
        // A file the next open could not read would be no save at all: every edit would be lost
        // to it.
        if (Status fits = Project::checkFileSize(mine->size()); !fits) return fits;
        const std::size_t mineHash = ProjectFileWatch::contentHash(*mine);
        // Just before the write: the file must still be what this editor knows it to be.
        std::optional<std::size_t> checked;
        if (read) {
            ProjectFileWatch::FileRead file = read(target);
            // What another program left there and cannot be read is not written over unseen.
            if (file.problem) {
                const bool tooLarge = file.problem->domain == ErrorDomain::fileSystem && file.problem->code == EFBIG;
                return Error{LumividCode::projectUnreadable,
                             tooLarge ? std::string("another program made its project file larger than ") +
                                            Project::kFileLimitText + ", so Lumivid can’t read it and leaves it as it is"
                                      : "another program changed its project file and Lumivid can’t read it now, so "
                                        "it leaves it as it is",
                             file.problem->describe()};
            }
            if (file.bytes && record->isOutside(*file.bytes, mineHash, target.info())) {
                outcome->theirs = std::move(*file.bytes);
                return Error{ErrorDomain::lumivid, "Another program changed the reel's file."};
            }
            // What is about to be replaced is what this editor knows the file to hold, however it
            // is laid out (a file written by hand or by an older version holds the reel as opened
            // in other bytes). A look of the watch that read it just before this write, and tells
            // it just after, must not take it for another program's change.
            if (file.bytes) {
                checked = ProjectFileWatch::contentHash(*file.bytes);
                if (expect) expect(*checked);
            }
        }
        // Its own writes are no news to the watch.
        if (expect) expect(mineHash);
        // Asked again at the very moment the file is replaced: another program that rewrote it
        // since the read above is never written over.
        const Project::Expected stillKnown = [&](std::string_view current) {
            // Nearly always the very bytes judged above: neither copied nor read as a reel again.
            const std::size_t hash = ProjectFileWatch::contentHash(current);
            if (hash == checked) return true;
            std::string bytes(current);
            if (record->isOutside(bytes, mineHash, target.info())) {
                outcome->theirs = std::move(bytes);
                return false;
            }
            if (expect) expect(hash);
            return true;
        };
        Status status = save ? save(target, *mine, stillKnown) : success();
        if (!status && status.error().is(LumividCode::projectBusy)) outcome->busy = true;
        if (status) record->know(target.info(), mineHash);
        return status;
    };
    // A save that fails keeps the edits as the reel's recovery copy at once, on this thread: a
    // crash, a logout or a power cut before the next try must not take them.
    return [write = std::move(write), keep = services_.keepAside, project, outcome, keepWhenBusy]() -> Status {
        Status status = write();
        if (!status && !outcome->theirs && (!outcome->busy || keepWhenBusy) && keep) {
            const Project target = outcome->movedTo ? Project(*outcome->movedTo, project.info()) : project;
            outcome->keptAside = keep(target);
        }
        return status;
    };
}

Status ReelSaver::runAndWait(ProjectWriter::Save run) {
    if (!writer_) return run();
    // Through the writer, behind any save still on its way.
    writer_->submit(std::move(run));
    return writer_->waitForIdle();
}

bool ReelSaver::save(bool closing) {
    cancelTimer();
    // While the user chooses between these edits and another program's, neither is written.
    if (outside_ && !closing) return false;
    for (int attempt = 0;; ++attempt) {
        project_.info().settings = edit_.settings();
        emit projectChanged();
        if (closing && (outside_ || attempt >= kClosingTries)) return keepEditsAside();
        if (!services_.save) return true;
        if (closing && attempt == 0 && writtenByTheSaveUnderWay()) return true;
        auto outcome = std::make_shared<SaveTry>();
        // Held open for writing by another program for a while now: these edits are kept apart
        // too, once, until the next change.
        const bool keepWhenBusy =
            !closing && busySince_ && !busyCopyCurrent_ && services_.clock->nowMs() - *busySince_ >= kBusyKeepAfterMs;
        ProjectWriter::Save run = job(project_, services_.save, outcome, keepWhenBusy);
        if (!closing) {
            if (!writer_) {
                saved(project_, run(), *outcome, false);
                return false;
            }
            // The disk is the writer's: the main thread hands it a copy and goes on.
            auto handed = std::make_shared<const Project>(project_);
            const std::uint64_t serial = ++handedOverSerial_;
            handedOver_ = handed;
            writer_->submit(std::move(run), [this, handed, serial, outcome](const Status& status) {
                if (handedOver_ == handed) handedOver_.reset();
                if (status && !outcome->theirs) writtenSerial_ = serial;
                saved(*handed, status, *outcome, false);
            });
            return false;
        }
        // The close waits for the last write, which is where the edits must be on disk.
        const Status status = runAndWait(std::move(run));
        closeKept_ = false;
        saved(project_, status, *outcome, true);
        // Another program is writing the file this moment: a moment later it is done.
        if (outcome->busy) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kBusyRetryMs / 4));
            continue;
        }
        // Another program wrote the file just before: its change is taken in (a new name) and
        // the edits are written again, or it clashes and the edits are kept apart.
        if (!outcome->theirs) return closeKept_;
    }
}

bool ReelSaver::writtenByTheSaveUnderWay() {
    if (!writer_ || !handedOver_ || handedOver_->folder() != project_.folder() ||
        handedOver_->info() != project_.info())
        return false;
    const std::uint64_t serial = handedOverSerial_;
    // Its report comes here, through saved(): the edit is marked saved, the library told. Its
    // status is read there.
    (void)writer_->waitForIdle();
    // Written, and nothing newer was handed over meanwhile (a report may save again), nor has
    // the reel changed since (another program's news taken in).
    return writtenSerial_ == serial && !handedOver_ && handedOverSerial_ == serial && !outside_ &&
           project_.info().settings == edit_.settings();
}

bool ReelSaver::keepEditsAside() {
    // Closing unanswered chooses neither side over the other: the file keeps the other
    // program's change, these edits become the reel's recovery copy, and the next open asks.
    // Only where no copy can be kept are the edits written into the reel after all: of the two
    // losses, the user's own work is the worse.
    Project mine = project_;
    // The next open asks about the copy by what happened: a choice not made, not a failed save.
    if (outside_) RecoveryCopies::markCause(mine.info(), RecoveryCopies::Cause::outsideChange);
    if (auto kept = keepCopy(mine)) {
        keptCopy_ = std::move(*kept);
        if (outside_) {
            qCWarning(editorLog).noquote()
                << "Another program changed the project file of" << folderText(mine.folder())
                << "and no choice was made before the editor closed: the file is left as it is, the edits are kept "
                   "for the next open to offer";
            return true;
        }
        // The close ran out of tries, another program holding the file or changing it all along:
        // what was told while the editor was open (saved once it lets go) is no longer so.
        keptAside_ = true;
        closeKept_ = true;
        setProblem(busySince_ ? Error{LumividCode::projectBusy,
                                      "Another program keeps its project file open for writing, so Lumivid can’t "
                                      "replace it",
                                      "closing"}
                              : Error{LumividCode::projectBusy,
                                      "Another program kept changing its project file, so Lumivid couldn’t write it",
                                      "closing"});
        qCWarning(editorLog).noquote() << "The edits of" << folderText(mine.folder())
                                       << "could not be written before the editor closed:"
                                       << QString::fromStdString(problem_->message)
                                       << "; they are kept for the next open to offer";
        emit saveFailed(*problem_, true, true);
        return true;
    }
    if (!services_.save) return false;
    closeKept_ = false;
    mine = project_;
    saved(mine, runAndWait([save = services_.save, mine]() -> Status {
              const auto bytes = mine.info().encodeFile();
              if (!bytes) return bytes.error();
              return save(mine, *bytes, Project::Expected{});
          }),
          SaveTry{}, /*closing=*/true);
    return closeKept_;
}

Result<EditorServices::KeptCopy> ReelSaver::keepCopy(const Project& mine) {
    if (!services_.keepAside) return Error{ErrorDomain::lumivid, "No recovery copies are kept."};
    // Behind any save still on its way: one that works drops the reel's copy, which must not be
    // this one.
    auto kept = std::make_shared<std::optional<Result<EditorServices::KeptCopy>>>();
    const Status ran = runAndWait([keep = services_.keepAside, mine, kept]() -> Status {
        *kept = keep(mine);
        if (!**kept) return (*kept)->error();
        return success();
    });
    if (*kept) return std::move(**kept);
    return ran ? Result<EditorServices::KeptCopy>(Error{ErrorDomain::lumivid, "The recovery copy was not written."})
               : Result<EditorServices::KeptCopy>(ran.error());
}

void ReelSaver::saved(const Project& project, const Status& status, const SaveTry& outcome, bool closing) {
    if (outcome.movedTo && project.folder() == project_.folder()) follow(outcome.movedTo);
    if (outcome.theirs) {
        // Not written: the other program's version goes where the watch's news goes. Taken in
        // quietly (a new name), the edits are written again at once; a clash waits for the user.
        takeOutsideChange(*outcome.theirs);
        if (!closing && !outside_ && !closed_) saveNow();
        return;
    }
    if (outcome.busy) {
        // Nothing was written: another program is writing the file just now. Its change, once
        // written, is the watch's news; the edits are tried again shortly.
        if (!busySince_) busySince_ = services_.clock->nowMs();
        if (!closing && !closed_ && !outside_) {
            cancelTimer();
            timer_ = services_.clock->schedule(kBusyRetryMs, [this] {
                timer_.reset();
                saveNow();
            });
        }
        // Only a moment so far: nothing failed. Held for a while, it is a failure to tell.
        if (!outcome.keptAside) return;
        busyCopyCurrent_ = true;
    } else {
        busySince_.reset();
    }
    const Project written = outcome.movedTo ? Project(*outcome.movedTo, project.info()) : project;
    if (status) {
        told_ = false;
        keptAside_ = false;
        keptCopy_.reset();
        busyCopyCurrent_ = false;
        closeKept_ = true;
        setProblem(std::nullopt);
        // Only what is still being edited is clean: an edit made while the write ran is not.
        if (project.info().settings == edit_.settings()) edit_.markSaved();
        if (services_.saved) services_.saved(written);
        return;
    }
    qCWarning(editorLog).noquote() << "Saving the edits of" << folderText(written.folder())
                                   << "failed:" << QString::fromStdString(status.error().describe());
    // The save's own job kept the edits aside when its write failed; a save that failed before
    // it could write (the record would not encode) did not try, so the close tries here.
    std::optional<Result<EditorServices::KeptCopy>> kept = outcome.keptAside;
    if (closing && !kept) kept = keepCopy(written);
    keptAside_ = kept && kept->ok();
    if (kept && kept->ok()) keptCopy_ = kept->value();
    // The keeper has logged each place that refused them, critically; this says what it means
    // for the editor.
    if (kept && !kept->ok()) {
        qCWarning(editorLog).noquote() << "The unsaved edits of" << folderText(written.folder())
                                       << (closing && !mayStayOpen_ ? "are lost" : "are only in the open editor")
                                       << ": no recovery copy either:"
                                       << QString::fromStdString(kept->error().describe());
    }
    closeKept_ = keptAside_;
    // The guarded replace's words say a writer is on its way; one that holds on says what it is.
    setProblem(outcome.busy ? Error{LumividCode::projectBusy,
                                    "Another program keeps its project file open for writing, so Lumivid can’t "
                                    "replace it",
                                    status.error().describe()}
                            : status.error());
    // Left open by the user's own close, the editor asks them instead of telling it here.
    if (closing && mayStayOpen_ && !keptAside_) return;
    // Told once while saves keep failing (every change tries again), and always at the close.
    if (std::exchange(told_, true) && !closing) return;
    emit saveFailed(*problem_, closing, keptAside_);
}

void ReelSaver::setProblem(std::optional<Error> problem) {
    const bool had = problem_.has_value();
    problem_ = std::move(problem);
    if (had || problem_) emit saveProblemChanged();
}

void ReelSaver::follow(const std::optional<std::filesystem::path>& place) {
    // Gone: nothing to follow; the next save says so.
    if (!place || *place == project_.folder()) return;
    const std::filesystem::path from = project_.folder();
    qCInfo(editorLog).noquote() << "The folder of the open reel moved from" << folderText(from) << "to"
                                << folderText(*place) << "; its edits follow it";
    project_ = Project(*place, project_.info());
    emit folderMoved(from);
    emit projectChanged();
}

void ReelSaver::takeOutsideChange(const std::string& bytes) {
    if (closed_) return;
    auto decoded = ProjectInfo::decodeFile(bytes);
    if (!decoded) {
        // Half-written or hand-broken: the reel as the editor has it stays, and is saved as usual.
        qCWarning(editorLog).noquote() << "The project file of" << folderText(project_.folder())
                                       << "changed but does not read:"
                                       << QString::fromStdString(decoded.error().describe());
        return;
    }
    ProjectInfo mine = project_.info();
    mine.settings = edit_.settings();
    if (*decoded == mine) {
        record_->know(std::move(*decoded), ProjectFileWatch::contentHash(bytes));
        return;
    }
    // Only what lies beside the settings changed (a name; a movie a render remembered once its
    // editor had closed, with the reel open again): the file's settings are still the ones this
    // editor last wrote or read, so edits not yet saved clash with nothing.
    if (decoded->settings == edit_.settings() || (!outside_ && decoded->settings == record_->known().settings)) {
        const ProjectInfo known = record_->known();
        record_->know(*decoded, ProjectFileWatch::contentHash(bytes));
        ProjectInfo taken = std::move(*decoded);
        // The file's settings are not the ones being edited: those stay, to be saved as usual.
        taken.settings = project_.info().settings;
        // A movie this editor remembered since it last knew the file (a render of its own whose
        // save met this change) is not in their version: it stays, and is saved with it.
        bool ownMovies = false;
        for (const RenderedMovie& movie : project_.info().renderedMovies) {
            if (std::find(known.renderedMovies.begin(), known.renderedMovies.end(), movie) !=
                    known.renderedMovies.end() ||
                std::find(taken.renderedMovies.begin(), taken.renderedMovies.end(), movie) !=
                    taken.renderedMovies.end()) {
                continue;
            }
            MovieNames::remember(taken.renderedMovies, movie);
            ownMovies = true;
        }
        project_.info() = std::move(taken);
        emit projectChanged();
        if (ownMovies && !closing_) scheduleSave();
        return;
    }
    if (edit_.isClean() && !edit_.gestureOpen() && !outside_) {
        applyOutside(std::move(*decoded));
        emit outsideChange(EditOutcome::Kind::outsideChangeTaken);
        return;
    }
    // Nothing is written until the user has chosen: the next save would lose one side.
    const bool asked = outside_.has_value();
    outside_ = std::move(*decoded);
    cancelTimer();
    // Found by the last save as the editor closes, it is not asked about: the edits are kept
    // apart and the next open asks.
    if (!asked && !closing_) emit outsideChange(EditOutcome::Kind::outsideChangeClash);
}

void ReelSaver::applyOutside(ProjectInfo theirs) {
    record_->know(theirs);
    const ProjectSettings settings = theirs.settings;
    project_.info() = std::move(theirs);
    emit projectChanged();
    withMotion([&] {
        edit_.edit([&settings](ProjectSettings& value) { value = settings; },
                   QStringLiteral("Changes Made Outside Lumivid"));
    });
    // The file holds these settings already: writing them back could only put them over a
    // newer change of the other program's, still on its way.
    cancelTimer();
    if (edit_.settings() == settings) edit_.markSaved();
}

void ReelSaver::keepOwnEdits() {
    if (closed_ || !outside_) return;
    // Theirs is the version to write over, by the user's choice.
    record_->know(std::move(*outside_));
    outside_.reset();
    saveNow();
}

void ReelSaver::takeOutsideEdits() {
    if (closed_ || !outside_) return;
    ProjectInfo theirs = std::move(*outside_);
    outside_.reset();
    applyOutside(std::move(theirs));
}

}  // namespace lumivid
