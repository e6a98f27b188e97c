#include "app/recorder/recording_handover.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>

#include <cmath>
#include <filesystem>
#include <future>
#include <optional>
#include <system_error>
#include <utility>

#include "app/log/app_log.h"
#include "app/recorder/recorder_library.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_disk_watch.h"
#include "app/recorder/recording_name.h"
#include "app/recorder/recording_preparation.h"
#include "app/recorder/recording_space.h"
#include "core/common/atomic_file.h"
#include "core/common/thread_handover.h"
#include "core/media/movie_probe.h"
#include "core/model/recording_events.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

const QString kHandOverDiskFullNote =
    QStringLiteral("The disk is full, so the recording was stopped. It is kept up to that point.");
const QString kHandOverDiskFullAtEndNote =
    QStringLiteral("The disk is full, so the end of the recording couldn’t be saved. It is kept up to that point.");
// Above the editor's and the library's picture work on the shared pool: the user waits for the
// answer.
constexpr int kTidyPriority = 3;

const QString kHandOverDiskNearlyFullNote =
    QStringLiteral("The disk is almost full, so the recording was stopped. It is kept up to that point.");

}  // namespace

// A stopped recording whose movies are being finished on a worker thread.
struct RecordingHandOver::Job {
    struct Outcome {
        CaptureResult result;
        std::optional<double> duration;  // of raw.mov, when it can be read
        bool diskRanOut = false;         // less than the margin was left when the failure ended it
        bool hasFrames = false;          // false: the folder was removed, there is no reel
        bool eventsSaved = false;        // events.json is written beside the movie
        bool journalKept = false;        // events.json is not, but the journal beside it still is
    };
    std::shared_ptr<CaptureSession> session;
    std::unique_ptr<EventLogger> logger;
    PauseClock pauses;
    std::filesystem::path folder;
    double elapsed = 0;
    int serial = 0;
    bool userTold = false;            // the failure that ended it was already shown
    std::optional<Error> failure;     // what ended it, when the user did not
    std::optional<QString> diskNote;  // a full disk ended it: told once the library has answered
    std::future<Outcome> outcome;
    Outcome done;  // the outcome, once the worker has ended
};

RecordingHandOver::RecordingHandOver(const RecorderServices& services, RecordingRun& run, QObject* parent)
    : QObject(parent), services_(services), run_(run) {}

RecordingHandOver::~RecordingHandOver() {
    // The worker posts to this object when it ends; it must end first.
    if (job_) job_->outcome.wait();
}

bool RecordingHandOver::isFinishing(int serial) const { return job_ && job_->serial == serial; }

void RecordingHandOver::noteFullDisk(DiskNote note) {
    if (!job_) return;
    job_->userTold = true;
    job_->diskNote = note == DiskNote::full ? kHandOverDiskFullNote : kHandOverDiskNearlyFullNote;
}

void RecordingHandOver::finish(RecordingRun::Stopped stopped, const std::filesystem::path& folder, double now,
                               std::optional<Error> failure) {
    auto job = std::make_unique<Job>();
    job->session = std::move(stopped.session);
    job->logger = std::move(stopped.logger);
    job->pauses = stopped.pauses;
    job->folder = folder;
    job->elapsed = stopped.elapsed;
    job->serial = stopped.serial;
    // A failure that does not say the disk is full may still come of one: the disk is asked here,
    // beside the movie's last writes, never on the main thread. A disk that hangs holds this
    // thread no longer than the movie's own writes to it would.
    FreeSpaceProbe freeSpace;
    if (failure && !isDiskFull(*failure)) freeSpace = services_.freeSpace;
    job->failure = std::move(failure);
    // Nothing changes it once the recording has stopped; the worker writes it into the log.
    const bool pointerInPicture = run_.takePointerInPicture();
    // The pointer log is written, or the folder of a recording without a frame removed, here
    // too: the window's thread touches no reel folder.
    job->outcome = std::async(std::launch::async, [self = QPointer<RecordingHandOver>(this), session = job->session,
                                                   raw = folder / "raw.mov", serial = job->serial, now,
                                                   logger = job->logger.get(), folder, freeSpace = std::move(freeSpace),
                                                   pauses = job->pauses, elapsed = job->elapsed, pointerInPicture] {
        Job::Outcome outcome;
        outcome.result = session->finish(now);
        // Its last rows may wait on the disk; events.json is made from the logger's memory.
        logger->closeJournal();
        // The reel's own length, its picture's, which its pointer log matches.
        if (auto probe = probeMovie(raw); probe && std::isfinite(probe->reelSeconds())) {
            outcome.duration = probe->reelSeconds();
        }
        if (freeSpace) {
            outcome.diskRanOut = RecordingDiskWatch::leavesTooLittle(freeSpace(folder), folder);
        }
        outcome.hasFrames = session->hasFrames();
        if (!outcome.hasFrames) {
            removeReelFolder(folder);
        } else {
            RecordingEvents events =
                logger->finish(outcome.result.firstFrameHost, outcome.duration.value_or(elapsed), pauses);
            events.pointerInPicture = pointerInPicture;
            if (auto bytes = events.encodeFile()) {
                outcome.eventsSaved = writeFileAtomically(folder / "events.json", *bytes).ok();
            }
            std::error_code ignored;
            outcome.journalKept =
                !outcome.eventsSaved && std::filesystem::exists(RecordingJournal::pathIn(folder), ignored);
        }
        callOnMainThread([self, serial] {
            if (self && self->isFinishing(serial)) self->complete();
        });
        return outcome;
    });
    job_ = std::move(job);
}

void RecordingHandOver::finishNow() {
    if (!job_) return;
    job_->outcome.wait();
    complete();
}

void RecordingHandOver::complete() {
    std::unique_ptr<Job> job = std::move(job_);
    if (!job) return;
    job->done = job->outcome.get();
    const Job::Outcome& outcome = job->done;
    job->session.reset();
    if (job->failure) {
        // What was captured is kept and becomes a reel; the user learns why it ended.
        if (isDiskFull(*job->failure) || outcome.diskRanOut) {
            job->diskNote = kHandOverDiskFullNote;
        } else {
            services_.notices->toast(QStringLiteral("The recording stopped early: ") +
                                     QString::fromStdString(job->failure->message));
        }
        job->userTold = true;
    }
    if (outcome.result.writeError && !job->userTold) {
        // Finishing the movie failed (a full disk at the very end): what is there is kept.
        qCWarning(recorderLog).noquote() << "Finishing raw.mov failed:"
                                         << QString::fromStdString(outcome.result.writeError->describe());
        if (isDiskFull(*outcome.result.writeError)) {
            job->diskNote = kHandOverDiskFullAtEndNote;
        } else {
            services_.notices->toast(QStringLiteral("The recording couldn’t be saved completely: ") +
                                     QString::fromStdString(outcome.result.writeError->message));
        }
    }
    handOver(*job);
    emit moviesDone();
}

void RecordingHandOver::handOver(Job& job) {
    const Job::Outcome& outcome = job.done;
    const std::filesystem::path folder = job.folder;
    const CaptureResult& result = outcome.result;
    const bool playable = outcome.duration.has_value();
    const bool eventsSaved = outcome.eventsSaved;
    // What the toast tells of a device that stopped; the next recording starts without it.
    const DeviceLoss loss = run_.takeDeviceLoss();
    // A new recording may start from here while the library registers this one.
    emit saved();

    if (!outcome.hasFrames) {
        services_.library->releaseProjectFolder(folder);
        emit handedOver(QString());
        return;
    }
    // What the user hears once the library has answered, in one message.
    QStringList told;
    if (job.diskNote) told << *job.diskNote;
    const bool diskFull = job.diskNote.has_value();
    if (!eventsSaved && diskFull && playable && outcome.journalKept) {
        // The journal beside the movie still holds the pointer and the clicks; registering now
        // would let it go with them. The library's recovery makes both files from it once the
        // disk has room again, as it does for a recording cut short.
        qCWarning(recorderLog) << "events.json could not be written in" << QString::fromStdString(folder.string())
                               << "; the recording waits for the disk to have room";
        told << QStringLiteral("It is in %1 and appears in the library once the disk has room again.")
                    .arg(shownPath(folder));
        if (loss.any()) told << loss.sentence();
        services_.library->releaseProjectFolder(folder);
        services_.notices->toast(told.join(u' '));
        emit handedOver(QString());
        return;
    }
    if (!eventsSaved) {
        qCWarning(recorderLog) << "events.json could not be written in" << QString::fromStdString(folder.string());
        told << QStringLiteral("The pointer and clicks of this recording couldn’t be saved.");
    }
    QPointer<RecordingHandOver> self(this);
    ++registrations_;
    services_.library->registerRecording(
        folder, recordingName(QDateTime::currentDateTime()), result.hasCamera, result.cameraOffset, result.hasAudio,
        !result.hasCamera && !loss.cameraMissing.isEmpty(),
        [self, folder, playable, diskFull, told, loss](Result<Project> project) mutable {
            enum class Tidy { nothing, folder, journal };
            Tidy tidy = Tidy::nothing;
            if (!project) {
                qCWarning(recorderLog).noquote()
                    << "The recording in" << QString::fromStdString(folder.string())
                    << "was not registered:" << QString::fromStdString(project.error().describe());
                if (playable) {
                    // raw.mov plays (every finished fragment does): the folder stays, and the
                    // library's recovery lists it once its project file can be written.
                    told << (diskFull ? QStringLiteral("It is in %1 and appears in the library once the disk has "
                                                       "room again.")
                                      : QStringLiteral("The recording is kept in %1 but couldn’t be added to the "
                                                       "library: its project file couldn’t be written."))
                                .arg(shownPath(folder));
                } else {
                    tidy = Tidy::folder;
                    told << QStringLiteral("The recording couldn’t be kept: its movie can’t be played.");
                }
            } else {
                // The reel is whole: nothing is left to recover.
                tidy = Tidy::journal;
                // A reel that went quiet (or lost its camera) part-way says where, in the toast
                // that says it is saved; behind a full disk's note, as a sentence of its own.
                if (loss.any()) {
                    if (diskFull) {
                        told << loss.sentence();
                    } else {
                        told.prepend(loss.savedText());
                    }
                }
            }
            const auto answer = [self, folder, told = std::move(told), project = std::move(project)] {
                if (!self) return;
                --self->registrations_;
                if (!told.isEmpty()) self->services_.notices->toast(told.join(u' '));
                if (project) emit self->registered(*project);
                emit self->handedOver(project ? QString::fromStdString(folder.string()) : QString());
                emit self->answered();
            };
            if (tidy == Tidy::nothing) {
                answer();
                return;
            }
            // What is left to remove goes on a worker, ahead of the pictures waiting there, and
            // the answer comes back after it, so the reel's folder is as the answer says when it
            // is heard.
            startOnPool(
                *QThreadPool::globalInstance(),
                [folder, tidy, answer] {
                    if (tidy == Tidy::folder) removeReelFolder(folder);
                    if (tidy == Tidy::journal) removeJournal(folder);
                    callOnMainThread(answer);
                },
                kTidyPriority);
        });
}

}  // namespace lumivid
