#include "app/library_model/reel_recovery.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <QPointer>
#include <QStringList>

#include "app/library_model/library_folders.h"
#include "app/library_model/reel_defaults.h"
#include "app/library_model/reel_list.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "core/common/atomic_file.h"
#include "core/media/movie_probe.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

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
    const auto encoded = journal.events(probe->reelSeconds()).encodeFile();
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

ReelRecovery::ReelRecovery(BackgroundQueue& queue, const LibraryFolders& folders, const SettingsStore* settings,
                           std::function<void(std::function<void()> then)> rescan, std::optional<RecoveryCopies> copies,
                           QObject* parent)
    : QObject(parent),
      queue_(queue),
      folders_(folders),
      settings_(settings),
      rescan_(std::move(rescan)),
      copies_(std::move(copies)) {}

ReelRecovery::~ReelRecovery() = default;

ReelRecovery::Found ReelRecovery::sort(std::vector<Folder> damaged) {
    Found found;
    std::map<Folder, Project> unrebuilt;
    for (Folder& entry : damaged) {
        if (const auto it = unrebuilt_.find(entry); it != unrebuilt_.end()) {
            found.unrebuilt.push_back(it->second);
            unrebuilt.insert(unrebuilt_.extract(it));
        } else if (!folders_.isBeingWritten(entry) && !recovering_.contains(entry)) {
            // A folder a recording or an import is still writing into looks damaged until its
            // project file is written; recovering it then would race the writer.
            found.toRecover.push_back(std::move(entry));
        }
    }
    unrebuilt_ = std::move(unrebuilt);
    return found;
}

void ReelRecovery::recover(std::vector<Folder> folders, std::set<std::string> listed) {
    for (const Folder& folder : folders) {
        recovering_.insert(folder);
    }
    struct Job {
        Folder folder;
        Project::Registration registration;
    };
    std::vector<Job> jobs;
    const double zoom = reelDefaults(settings_).zoomLevel;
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
    emit progressed();
    // One folder after the other, all off the main thread; each one done is told on the main
    // thread as it goes, the counts come back at the end.
    const QPointer<QObject> receiver(this);
    queue_.run(
        this, BackgroundPriority::utility,
        [jobs = std::move(jobs), receiver, this, copies = copies_, listed = std::move(listed)]() mutable {
            Counts counts;
            // True when the folder became a reel or was removed as holding nothing.
            const auto rebuild = [&counts, &copies, &listed](Job& job) {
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
                const auto rebuilt = Project::registerReel(job.folder, job.registration);
                if (!rebuilt) return false;
                // Edits the editor could not save into the old file are the recording's, not the
                // old record's: the rebuilt reel offers them at its next open.
                if (copies) {
                    if (const auto adopted = copies->adopt(*rebuilt, listed)) {
                        qCInfo(libraryLog) << "The rebuilt reel" << folderText(job.folder)
                                           << "offers the unsaved edits kept in" << folderText(*adopted);
                    }
                }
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
                    emit progressed();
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
                ended();
                return;
            }
            // The progress stays until the list holds the rebuilt reels.
            rescan_([this] { ended(); });
            if (counts.interrupted > 0) emit reelsRecovered(counts.interrupted, Kind::interruptedRecording);
            if (counts.damaged > 0) emit reelsRecovered(counts.damaged, Kind::damagedProject);
        });
}

void ReelRecovery::ended() {
    if (--recoveriesRunning_ > 0) {
        return;
    }
    recovery_ = {};
    emit progressed();
}

std::optional<ReelRecovery::Progress> ReelRecovery::progress() const {
    if (recoveriesRunning_ == 0) {
        return std::nullopt;
    }
    return recovery_;
}

}  // namespace lumivid
