#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string_view>
#include <system_error>
#include <vector>

#include <QStringList>

#include <nlohmann/json.hpp>

#include "app/library/import_job.h"
#include "app/library/library.h"
#include "app/library/library_error.h"
#include "app/library/reel_list.h"
#include "app/library/reel_pictures.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "app/polish/with_motion.h"
#include "app/settings/settings_store.h"
#include "core/common/atomic_file.h"
#include "core/media/movie_probe.h"
#include "core/model/choices.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

double defaultZoom(const SettingsStore* settings) {
    return settings != nullptr ? settings->value(SettingsStore::defaultZoom) : SettingsStore::defaultZoom.fallback;
}

std::optional<AspectRatio> defaultAspect(const SettingsStore* settings) {
    if (settings == nullptr) return choiceFromText<AspectRatio>(SettingsStore::defaultAspect.fallback);
    return choiceFromText<AspectRatio>(settings->value(SettingsStore::defaultAspect).toStdString());
}

// Sound is there when the movie holds an audio stream; a movie that cannot be read has none.
bool movieHasSound(const std::filesystem::path& movie) {
    const auto probe = probeMovie(movie);
    return probe && probe->hasAudio;
}

// When the movie was made: its birth time where the file system keeps one, else its last
// write, else now. Asked by the path's bytes: a folder name that is not UTF-8 would not survive
// a QFileInfo.
std::chrono::system_clock::time_point movieCreated(const std::filesystem::path& movie) {
    struct statx info {};
    if (::statx(AT_FDCWD, movie.c_str(), 0, STATX_BTIME | STATX_MTIME, &info) != 0) {
        return std::chrono::system_clock::now();
    }
    const statx_timestamp& made = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime : info.stx_mtime;
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(made.tv_sec) + std::chrono::nanoseconds(made.tv_nsec)));
}

// A movie that plays: it opens, has a picture of a known size and a length. What registering
// a reel asks of raw.mov.
bool isPlayable(const std::filesystem::path& movie) {
    const auto probe = probeMovie(movie);
    return probe && probe->hasVideo && probe->width > 0 && probe->height > 0 && std::isfinite(probe->durationSeconds) &&
           probe->durationSeconds > 0;
}

std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

// Whether a movie provably holds no picture: it is empty, or it is the bare header a
// recording's fragmented movie begins with. A kill after the first frame reached the encoder
// but before its fragment reached the disk leaves just that (some 750 bytes: the file type and
// an index of no samples). Read from the file's own boxes rather than asked of a probe: they
// must chain exactly to the file's end, begin with the file type, and hold neither a fragment
// nor media data. Anything else, a torn box or bytes that are no movie, proves nothing.
bool holdsNoPicture(const std::filesystem::path& movie) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(movie, error);
    if (error) return false;
    if (size == 0) return true;
    std::ifstream in(movie, std::ios::binary);
    std::uint64_t offset = 0;
    while (offset < size) {
        unsigned char header[16] = {};
        if (size - offset < 8 || !in.seekg(static_cast<std::streamoff>(offset)) ||
            !in.read(reinterpret_cast<char*>(header), 8)) {
            return false;
        }
        std::uint64_t boxSize = bigEndian(header, 4);
        std::uint64_t headerSize = 8;
        if (boxSize == 1) {  // a 64-bit size follows the type
            if (size - offset < 16 || !in.read(reinterpret_cast<char*>(header + 8), 8)) return false;
            boxSize = bigEndian(header + 8, 8);
            headerSize = 16;
        }
        // A size of 0 runs to the file's end, as a movie's data does while it is written: that,
        // or a box that runs past the end, proves nothing.
        if (boxSize < headerSize || boxSize > size - offset) return false;
        const std::string_view type(reinterpret_cast<const char*>(header + 4), 4);
        if (offset == 0 && type != "ftyp") return false;
        if (type == "moof" || (type == "mdat" && boxSize > headerSize)) return false;
        offset += boxSize;
    }
    return true;
}

// A recording that ended before its first fragment reached raw.mov (a kill, a crash right at
// the start) leaves a movie without anything to show: raw.mov empty or a bare header, or
// unplayable with the recorder's journal beside it, or no raw.mov at all. Called only for a
// raw.mov that does not play; what else the folder holds is clearCutShortRecording's to judge.
bool holdsNothingOfValue(const Project& reel, bool hasJournal, bool firstFrameRecorded) {
    std::error_code error;
    // No raw.mov at all: the recording was killed before its movie was begun. The journal notes
    // the first frame when the recorder gets it, up to a second before its fragment is on the
    // disk: a bare movie beside it lost that frame with the kill.
    if (!std::filesystem::exists(reel.rawURL(), error) || holdsNoPicture(reel.rawURL())) return true;
    // The journal saw a frame reach the movie: a movie that does not open now still holds it
    // (a probe that failed this once is no proof), so the folder waits for a later scan.
    return hasJournal && !firstFrameRecorded;
}

// Whether `entry` is something a recording writes that holds nothing once its movie holds
// nothing: the movie, the journal, the pointer log, or a camera movie without a picture. Only
// plain files, by name: anything else in the folder is the user's or another program's.
bool isRecordingLeftover(const std::filesystem::directory_entry& entry) {
    std::error_code error;
    if (entry.symlink_status(error).type() != std::filesystem::file_type::regular) return false;
    const std::string name = entry.path().filename().string();
    if (name == "raw.mov" || name == RecordingJournal::kFileName || name == "events.json") return true;
    return name == "camera.mov" && holdsNoPicture(entry.path());
}

// Clears the folder of a recording cut short of what the recording wrote, file by file, then
// takes the folder itself when that left it empty: a file put there meanwhile keeps it. A folder
// holding anything else (a file of the user's, a subfolder, a hidden entry, a temporary another
// writer still holds) is left whole, false, to be listed as the damaged reel it looks like.
bool clearCutShortRecording(const Project& reel) {
    const std::filesystem::path& folder = reel.folder();
    // Temporaries of ours whose writer is gone go first, as any write of ours would take them;
    // one that remains is still being written.
    removeStalePendingFiles(folder);
    std::vector<std::filesystem::path> leftovers;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        if (!isRecordingLeftover(*it)) return false;
        leftovers.push_back(it->path());
    }
    if (error) return false;
    for (const std::filesystem::path& file : leftovers) std::filesystem::remove(file, error);
    // A plain rmdir: it fails on a folder that is not empty.
    std::filesystem::remove(folder, error);
    if (error) {
        qCInfo(libraryLog) << "Kept" << folderText(folder) << "after clearing it of its recording: it is not empty";
    }
    return true;
}

// What the journal of an interrupted recording gives its reel: the name, the camera and,
// unless the stop wrote events.json before it was cut short, the pointer log up to the last
// batch on the disk. False when the disk is too full for the pointer log: the reel then waits,
// journal and all, for a scan when it has room, rather than losing its clicks.
bool applyJournal(const Project& reel, const RecordingJournal& journal, Project::Registration& registration) {
    if (!journal.name.empty()) registration.name = journal.name;
    registration.hasCamera = journal.camera && journal.cameraOffset && isPlayable(reel.cameraURL());
    registration.cameraOffset = registration.hasCamera ? *journal.cameraOffset : 0;
    if (RecordingEvents::readFile(reel.eventsURL(), kDefaultReadLimitBytes)) return true;
    const auto probe = probeMovie(reel.rawURL());
    if (!probe) return true;
    const auto encoded = journal.events(probe->durationSeconds).encodeFile();
    const Status written = encoded ? writeFileAtomically(reel.eventsURL(), *encoded) : Status(encoded.error());
    if (written) return true;
    qCWarning(libraryLog) << "The pointer log of" << folderText(reel.folder()) << "could not be rebuilt";
    const int code = written.error().code;
    return written.error().domain != ErrorDomain::fileSystem || (code != ENOSPC && code != EDQUOT);
}

// A damaged project file about to be set aside must not replace an older set-aside copy: the
// oldest one is the one most likely to hold what the user made. The newer damaged file moves
// to the next free numbered name instead.
void keepOldestDamagedCopy(const Project& reel) {
    std::error_code error;
    if (!std::filesystem::exists(reel.infoURL(), error) || !std::filesystem::exists(reel.damagedURL(), error)) {
        return;
    }
    for (int n = 2; n < 1000; ++n) {
        const auto spare = reel.folder() / ("project-damaged-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(spare, error)) {
            std::filesystem::rename(reel.infoURL(), spare, error);
            return;
        }
    }
}

}  // namespace

void Library::registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                                bool hasAudio, Registered done) {
    Project::Registration registration;
    registration.name = name.toStdString();
    registration.hasCamera = hasCamera;
    registration.cameraOffset = cameraOffset;
    registration.hasAudio = hasAudio;
    registration.zoomLevel = defaultZoom(services_.settings);
    registration.aspect = defaultAspect(services_.settings);
    registration.created = std::chrono::system_clock::now();
    // The rescan runs on the same thread right after the registration, so the reel is in the
    // list before `done` hears of it, and the main thread never waits for the disk.
    struct Registering {
        Result<Project> project;
        std::uint64_t stamp = 0;
        ScanResult found;
    };
    queue_->run(
        this, BackgroundPriority::userInitiated,
        [folder, registration, library = root(), copies = services_.recoveryCopies, clock = listClock_] {
            Result<Project> project = Project::registerReel(folder, registration);
            const std::uint64_t stamp = ++*clock;
            return Registering{std::move(project), stamp, scan(library, copies)};
        },
        [this, folder, done = std::move(done)](Registering registering) mutable {
            releaseProjectFolder(folder);
            std::optional<Result<Project>> outcome;
            if (registering.project) {
                outcome.emplace(std::move(*registering.project));
            } else {
                qCWarning(libraryLog).noquote()
                    << "Registering" << QString::fromStdString(folder.string())
                    << "failed:" << QString::fromStdString(registering.project.error().describe());
                outcome.emplace(Error(LibraryErrorCode::notAMovie, registering.project.error().message,
                                      registering.project.error().describe()));
            }
            auto tell = [done = std::move(done), outcome = std::move(*outcome)]() mutable {
                if (done) {
                    done(std::move(outcome));
                }
            };
            if (publish(std::move(registering.found), registering.stamp, ListMotion::none) == Publication::stale) {
                reloadInBackground(ListMotion::none, std::move(tell));
            } else {
                tell();
            }
        });
}

ImportJob* Library::importVideo(const std::filesystem::path& file) {
    auto* job = new ImportJob(*this, file);
    // The job lives until its end is told, then goes with the next pass of the event loop.
    connect(job, &ImportJob::finished, job, &QObject::deleteLater);
    job->start();
    return job;
}

void Library::rename(const Project& project, const QString& name, Renamed done) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.toStdString() == project.info().name) {
        if (done) done(std::optional<Project>());
        return;
    }
    // A scan that listed before the file changes would show the old name over the new one.
    noteListChange();
    const auto write = services_.writeName ? services_.writeName : &Library::writeName;
    queue_->run(
        this, BackgroundPriority::userInitiated,
        [write, project, newName = trimmed.toStdString()] { return write(project, newName); },
        [this, done = std::move(done)](Result<Project> renamed) {
            if (!renamed) {
                if (done) {
                    done(Error(LibraryErrorCode::saveFailed, "The reel could not be saved.",
                               renamed.error().describe()));
                }
                return;
            }
            takeSaved(*renamed);
            if (done) done(std::optional<Project>(std::move(*renamed)));
        });
}

Result<Project> Library::writeName(const Project& project, const std::string& name) {
    // Only the name changes in the file: a movie a render recorded in it since the list read
    // the reel, or another program's change, stays.
    const Status saved = Project::changeFile(
        project.infoURL(), [&name](nlohmann::json& record, const ProjectInfo&) { record["name"] = name; });
    if (!saved) {
        qCWarning(libraryLog).noquote() << "Renaming" << folderText(project.folder())
                                        << "failed:" << QString::fromStdString(saved.error().describe());
        return saved.error();
    }
    // The reel as its file now reads; this copy with the new name should it not read at all.
    Result<Project> reread = Project::load(project.folder());
    Project renamed = reread ? std::move(*reread) : project;
    renamed.info().name = name;
    return renamed;
}

Status Library::writeReel(const Project& project) {
    const auto bytes = project.info().encodeFile();
    if (!bytes) return Error(LibraryErrorCode::saveFailed, "The reel could not be saved.", bytes.error().describe());
    return writeReel(project, *bytes);
}

Status Library::writeReel(const Project& project, const std::string& bytes, const Project::Expected& expected) {
    if (Status saved = expected ? project.saveEncoded(bytes, expected) : project.saveEncoded(bytes); !saved) {
        // Another program's file, found as it was to be replaced: not a failure of the disk, and
        // the editor must tell it apart.
        if (saved.error().is(LumividCode::projectChanged) || saved.error().is(LumividCode::projectBusy) ||
            saved.error().is(LumividCode::projectTooLarge)) {
            return saved;
        }
        qCWarning(libraryLog).noquote() << "Saving" << folderText(project.folder())
                                        << "failed:" << QString::fromStdString(saved.error().describe());
        return Error(LibraryErrorCode::saveFailed, "The reel could not be saved.", saved.error().describe());
    }
    return success();
}

void Library::takeSaved(const Project& project) {
    if (reels_->find(project.folder())) {
        noteListChange();
        reels_->replace(project);
    }
}

Result<Library::Trashed> Library::trash(const Project& given) {
    // A copy: `given` may be an element of the list this removes it from.
    const Project project = given;
    const auto trashed =
        services_.trash ? services_.trash->moveToTrash(project.folder())
                        : Result<std::filesystem::path>(Error{ErrorDomain::platform, "No Trash on this desktop.", {}});
    if (!trashed) {
        qCWarning(libraryLog) << "moving to the Trash failed:" << trashed.error().cause.c_str();
        return Error(LibraryErrorCode::trashFailed, trashed.error().message, trashed.error().cause);
    }
    noteListChange();
    withMotion([&] { reels_->remove(project.folder()); });
    pictures_->forget(project.folder());
    emit reelTrashed(project.folder());
    return Trashed{project, trashed->empty() ? std::nullopt : std::optional<std::filesystem::path>(*trashed)};
}

Status Library::restore(const Trashed& trashed) {
    const Folder& original = trashed.project.folder();
    if (!trashed.location || !services_.trash) {
        qCWarning(libraryLog) << "putting back from the Trash failed: the Trash gave no place for"
                              << folderText(original);
        return Error(LibraryErrorCode::restoreFailed, "The Trash gave no place for the reel.");
    }
    std::error_code ignored;
    std::filesystem::create_directories(original.parent_path(), ignored);
    const auto restored = services_.trash->restore(*trashed.location, original);
    if (!restored) {
        qCWarning(libraryLog) << "putting back from the Trash failed:" << restored.error().cause.c_str();
        // The list is right as it is: the reel is still in the Trash.
        return Error(LibraryErrorCode::restoreFailed, restored.error().message, restored.error().cause);
    }
    reloadInBackground(ListMotion::animated);
    return success();
}

void Library::recover(std::vector<Folder> folders) {
    for (const Folder& folder : folders) {
        recovering_.insert(folder);
    }
    struct Job {
        Folder folder;
        Project::Registration registration;
    };
    std::vector<Job> jobs;
    const double zoom = defaultZoom(services_.settings);
    for (const Folder& folder : folders) {
        Job job{folder, {}};
        const Project reel(folder, ProjectInfo{});
        // The name is shown and written into project.json as UTF-8; the folder keeps its bytes.
        job.registration.name = folderText(folder.filename()).toStdString();
        job.registration.zoomLevel = zoom;
        std::error_code error;
        job.registration.hasCamera = std::filesystem::exists(reel.cameraURL(), error);
        jobs.push_back(std::move(job));
    }
    struct Counts {
        int damaged = 0;
        int interrupted = 0;
        int removed = 0;
        // What could not be rebuilt, as the damaged reels to list in their place.
        std::vector<Project> unrebuilt;
    };
    recovery_.total += int(jobs.size());
    ++recoveriesRunning_;
    emit recoveryProgressed();
    // One folder after the other, all off the main thread; each one done is told on the main
    // thread as it goes, the counts come back at the end.
    const QPointer<QObject> receiver(this);
    queue_->run(
        this, BackgroundPriority::utility,
        [jobs = std::move(jobs), receiver, this]() mutable {
            Counts counts;
            // True when the folder became a reel or was removed as holding nothing.
            const auto rebuild = [&counts](Job& job) {
                const Project reel(job.folder, ProjectInfo{});
                const auto journal = RecordingJournal::read(RecordingJournal::pathIn(job.folder));
                // Retrying it at every scan would only log the movie's error again.
                if (!isPlayable(reel.rawURL()) &&
                    holdsNothingOfValue(reel, journal.ok(), journal.ok() && journal->firstFrameHost.has_value()) &&
                    clearCutShortRecording(reel)) {
                    qCInfo(libraryLog) << "Removed" << folderText(job.folder)
                                       << "a recording cut short before its first frame reached the disk";
                    ++counts.removed;
                    return true;
                }
                if (journal) {
                    if (!journal->name.empty()) job.registration.name = journal->name;
                    if (!applyJournal(reel, *journal, job.registration)) return false;
                }
                job.registration.created = movieCreated(reel.rawURL());
                job.registration.hasAudio = movieHasSound(reel.rawURL());
                // A file with a few keys that do not read keeps the rest, the user's edits above
                // all; the keys that did not read come from the movie as for any rebuilt reel.
                // Read before the file is set aside.
                job.registration.salvaged = Project::salvage(job.folder);
                if (const auto& salvaged = job.registration.salvaged) {
                    QStringList keys;
                    for (const auto& unread : salvaged->unread) keys << QString::fromStdString(unread.key);
                    qCInfo(libraryLog) << "Rebuilding" << folderText(job.folder) << "keeping its project file but for"
                                       << keys.join(u", ");
                }
                keepOldestDamagedCopy(reel);
                if (!Project::registerReel(job.folder, job.registration)) return false;
                if (journal) {
                    std::error_code ignored;
                    std::filesystem::remove(RecordingJournal::pathIn(job.folder), ignored);
                    ++counts.interrupted;
                } else {
                    ++counts.damaged;
                }
                return true;
            };
            for (Job& job : jobs) {
                if (!rebuild(job)) {
                    // Never kept out of sight: listed as damaged, its files as they are, for the
                    // user to keep or delete.
                    ProjectInfo info;
                    info.name = job.registration.name;
                    info.created = movieCreated(Project(job.folder, ProjectInfo{}).rawURL());
                    counts.unrebuilt.emplace_back(job.folder, std::move(info));
                    qCWarning(libraryLog)
                        << "Listing" << folderText(job.folder) << "as damaged: it could not be rebuilt into a reel";
                }
                // Only read on the main thread, once the receiver is known to live.
                applyOnUiThread(receiver, [this] {
                    ++recovery_.done;
                    emit recoveryProgressed();
                });
            }
            return counts;
        },
        [this, folders = std::move(folders)](Counts counts) {
            for (const Folder& folder : folders) {
                recovering_.erase(folder);
            }
            for (Project& reel : counts.unrebuilt) {
                const Folder folder = reel.folder();
                unrebuilt_.insert_or_assign(folder, std::move(reel));
            }
            if (counts.damaged + counts.interrupted + counts.removed == 0 && counts.unrebuilt.empty()) {
                recoveryEnded();
                return;
            }
            // The progress stays until the list holds the rebuilt reels.
            reloadInBackground(ListMotion::animated, [this] { recoveryEnded(); });
            if (counts.interrupted > 0) emit reelsRecovered(counts.interrupted, Recovery::interruptedRecording);
            if (counts.damaged > 0) emit reelsRecovered(counts.damaged, Recovery::damagedProject);
        });
}

void Library::recoveryEnded() {
    if (--recoveriesRunning_ > 0) {
        return;
    }
    recovery_ = {};
    emit recoveryProgressed();
}

std::optional<Library::RecoveryProgress> Library::recoveryProgress() const {
    if (recoveriesRunning_ == 0) {
        return std::nullopt;
    }
    return recovery_;
}

}  // namespace lumivid
