/*
 * Runs one movie import. start() hands the disk work to the background queue, which names and
 * makes the reel folder, reports the start and the progress back to the main thread through
 * applyOnUiThread, copies the movie, writes an empty pointer log and checks the movie. The outcome
 * comes back as a Copied to copied() on the main thread. From there the job either ends with an
 * error or a cancellation, releasing the folder name, or moves to registering and hands the folder
 * to ReelSaves. The worker sees cancel() only through the shared atomic flag, and the job's fields
 * are written only in calls run on the main thread.
 */
#include "app/library_model/import_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <QPointer>

#include "app/library_model/library_error.h"
#include "app/library_model/library_folders.h"
#include "app/library_model/reel_saves.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "core/common/atomic_file.h"
#include "core/media/movie_check.h"
#include "core/model/recording_events.h"

namespace lumivid {

namespace {

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        // -1 marks a descriptor that was never opened or has already been closed.
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now: a write the kernel held back may only fail here.
    int close() { return ::close(std::exchange(fd_, -1)); }

private:
    int fd_ = -1;
};

Error copyError(int code, const std::filesystem::path& file, const char* step) {
    const std::string words = std::error_code(code, std::generic_category()).message();
    return Error(LibraryErrorCode::copyFailed, words, std::string(step) + " " + file.string() + ": " + words);
}

// Copies `from` into `to` a piece at a time, telling `progress` the bytes copied after each
// piece and stopping once `cancelled` says so.
Status copyMovie(const std::filesystem::path& from, const std::filesystem::path& to,
                 const std::function<bool()>& cancelled, const std::function<void(std::uintmax_t)>& progress) {
    // O_CLOEXEC keeps the descriptor from passing to any child process started meanwhile.
    Descriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        return copyError(errno, from, "opening");
    }
    // O_TRUNC overwrites any file already at `to` from its start.
    Descriptor out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        return copyError(errno, to, "creating");
    }
    std::vector<char> buffer(ImportJob::copyChunkBytes);
    std::uintmax_t copied = 0;
    for (;;) {
        // Checked before each piece, so a cancel takes effect within one copyChunkBytes read.
        if (cancelled()) {
            return Error(ErrorDomain::cancelled, "Cancelled");
        }
        const ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return copyError(errno, from, "reading");
        }
        // A read of zero bytes is the end of the file.
        if (got == 0) {
            break;
        }
        // write may take fewer bytes than asked, so this loops until the whole piece is out.
        for (ssize_t written = 0; written < got;) {
            const ssize_t put = ::write(out.get(), buffer.data() + written, std::size_t(got - written));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return copyError(errno, to, "writing");
            }
            written += put;
        }
        // Counted only once a piece is fully written, so progress never runs ahead of the disk.
        copied += std::uintmax_t(got);
        progress(copied);
    }
    // Closed here rather than in the destructor so that a failed close is reported instead of
    // lost.
    if (out.close() != 0) {
        return copyError(errno, to, "closing");
    }
    return success();
}

}  // namespace

// What the copy on the library's thread came to.
struct ImportJob::Copied {
    Status status = success();
    bool hasSound = false;
    // The folder named for the reel; empty when the job was cancelled before it began.
    std::filesystem::path folder;
    std::optional<double> soundPastPicture;
};

ImportJob::ImportJob(BackgroundQueue& queue, LibraryFolders& folders, ReelSaves& saves, std::filesystem::path file,
                     QObject* parent)
    : QObject(parent), queue_(queue), folders_(folders), saves_(saves), file_(std::move(file)) {}

ImportJob::~ImportJob() = default;

// Once registering, the registration cannot be stopped, so a cancel is refused.
bool ImportJob::cancel() {
    if (stage_ != Stage::copying) {
        return false;
    }
    cancelled_->store(true);
    return true;
}

void ImportJob::start() {
    ImportJob* job = this;
    // The posted main-thread calls use the raw `job`; `guard` lets applyOnUiThread tell whether
    // the job still exists.
    const QPointer<QObject> guard(this);
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [job, guard, folders = &folders_, file = file_, flag = cancelled_]() -> Copied {
            const auto cancelled = [&flag] { return flag->load(); };
            Copied out;
            // Cancelled before it began: the folder stays empty and begun() is never sent.
            if (cancelled()) {
                out.status = Error(ErrorDomain::cancelled, "Cancelled");
                return out;
            }
            out.folder = folders->chooseProjectFolder();
            std::error_code error;
            std::uintmax_t total = std::filesystem::file_size(file, error);
            // An unreadable size counts as 0, the "unknown" that totalBytes() documents.
            if (error) {
                total = 0;
            }
            const Status made = LibraryFolders::makeProjectFolder(out.folder);
            // Sent even when making the folder failed, so folder() names the reservation that
            // copied() later releases.
            applyOnUiThread(guard, [job, folder = out.folder, total] { job->begin(folder, total); });
            if (!made) {
                out.status = copyError(made.error().code, out.folder, "making");
                return out;
            }
            // Built only to give the paths of the movie and the pointer log inside the new folder.
            const Project reel(out.folder, ProjectInfo{});
            // A report for every half per cent at most: a large movie does not flood the
            // interface's thread with news.
            std::uintmax_t told = 0;
            // Example: a 1,000,000,000-byte movie gives a step of 5,000,000 bytes, so about 200
            // reports; below 200 bytes the step is 1, so every piece is reported.
            const std::uintmax_t step = std::max<std::uintmax_t>(total / 200, 1);
            const auto progress = [&](std::uintmax_t copied) {
                // The final count always goes through, so the progress reaches the end.
                if (copied - told < step && copied != total) {
                    return;
                }
                told = copied;
                applyOnUiThread(guard, [job, copied] {
                    job->copied_ = copied;
                    emit job->progressed();
                });
            };
            out.status = copyMovie(file, reel.rawURL(), cancelled, progress);
            if (out.status) {
                const auto events = RecordingEvents::empty().encodeFile();
                // Written atomically, so a crash leaves either no pointer log or a whole one.
                const Status written = events ? writeFileAtomically(reel.eventsURL(), *events) : Status(events.error());
                if (!written) {
                    out.status =
                        Error(LibraryErrorCode::pointerLogFailed, written.error().message, written.error().describe());
                }
            }
            if (out.status) {
                // Refused before it becomes a reel, with the reason in the user's words: the
                // technical cause goes to the log.
                auto checked = MovieCheck::of(reel.rawURL(), cancelled);
                if (!checked) {
                    const Error& why = checked.error();
                    // A cancel during the check stays a cancellation rather than a refusal.
                    out.status = why.domain == ErrorDomain::cancelled
                                     ? Status(why)
                                     : Status(Error(LibraryErrorCode::movieRefused, why.message, why.describe()));
                } else {
                    out.hasSound = checked->hasSound;
                    out.soundPastPicture = checked->soundPastPictureSeconds;
                }
            }
            // The folder name stays reserved after removal until copied() releases it on the main
            // thread.
            if (!out.status) {
                // The half-made folder goes here, where the disk is asked anyway.
                std::filesystem::remove_all(out.folder, error);
            }
            return out;
        },
        [this](Copied copied) { this->copied(std::move(copied)); });
}

void ImportJob::begin(const std::filesystem::path& folder, std::uintmax_t total) {
    folder_ = folder;
    total_ = total;
    emit begun();
}

void ImportJob::copied(Copied copied) {
    folder_ = copied.folder;
    // The flag is read again here because a cancel can arrive after the worker has finished.
    if (cancelled_->load() || !copied.status) {
        if (!copied.status && copied.status.error().domain != ErrorDomain::cancelled) {
            qCWarning(libraryLog).noquote() << "Importing" << QString::fromStdString(file_.string())
                                            << "failed:" << QString::fromStdString(copied.status.error().describe());
        }
        // A cancel takes precedence over whatever error the copy reported.
        Result<Project> end = cancelled_->load() ? Result<Project>(Error(ErrorDomain::cancelled, "Cancelled"))
                                                 : Result<Project>(copied.status.error());
        if (copied.status) {
            // Cancelled after the copy had ended well: the folder is still whole.
            removeFolderAndFinish(std::move(end));
            return;
        }
        // The library's thread removed what the copy left.
        if (!folder_.empty()) folders_.releaseProjectFolder(folder_);
        finish(std::move(end));
        return;
    }
    soundPastPicture_ = copied.soundPastPicture;
    // From here on cancel() returns false.
    stage_ = Stage::registering;
    emit stageChanged();
    // A movie the registration refuses leaves no folder: it goes on the library's threads before
    // any scan can list it.
    const QPointer<ImportJob> self(this);
    // The reel takes the file's stem as its name, e.g. "Holiday" for "Holiday.mov".
    saves_.registerRecording(
        folder_, QString::fromStdString(file_.stem().string()), false, 0, copied.hasSound, false,
        [self](Result<Project> reel) {
            if (self) self->finish(std::move(reel));
        },
        ReelSaves::IfRefused::removeFolder);
}

void ImportJob::removeFolderAndFinish(Result<Project> result) {
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [folder = folder_] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
            return true;
        },
        [this, result = std::move(result)](bool) mutable {
            // Released only after the removal, so the name cannot be handed out again while old
            // files are still going.
            folders_.releaseProjectFolder(folder_);
            finish(std::move(result));
        });
}

void ImportJob::finish(Result<Project> result) {
    // The result is stored before both signals so that their receivers can read result().
    stage_ = Stage::finished;
    result_.emplace(std::move(result));
    emit stageChanged();
    emit finished();
}

}  // namespace lumivid
