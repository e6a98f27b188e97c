#include "app/library_model/library_scans.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include <QTimer>

#include "app/library_model/library_folders.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/reel_recovery.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "app/polish/with_motion.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

// The visible entries of a folder, by name so that a scan lists the same way every time. A
// folder that cannot be listed (or a plain file) has none.
std::vector<std::filesystem::path> visibleEntries(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> entries;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        return entries;
    }
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) {
            break;
        }
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            entries.push_back(it->path());
        }
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Files `entry` under the reels found or the damaged ones; false when it is not a reel at all.
bool take(const std::filesystem::path& entry, LibraryScans::ScanResult& scan) {
    ProjectLoadResult result = Project::inspect(entry);
    switch (result.kind) {
        case ProjectLoadResult::Kind::ok: scan.reels.push_back(std::move(*result.project)); return true;
        case ProjectLoadResult::Kind::damaged: scan.damaged.push_back(entry); return true;
        case ProjectLoadResult::Kind::tooLarge: {
            ProjectInfo info;
            info.name = entry.filename().string();
            std::error_code error;
            const auto written = std::filesystem::last_write_time(Project(entry, ProjectInfo{}).rawURL(), error);
            if (!error) {
                info.created = std::chrono::time_point_cast<std::chrono::system_clock::duration>(
                    std::chrono::file_clock::to_sys(written));
            }
            scan.tooLarge.emplace_back(entry, std::move(info));
            return true;
        }
        case ProjectLoadResult::Kind::none:
            // A recording killed before raw.mov was begun leaves its journal alone: handed to
            // recovery, which removes a folder that holds nothing, rather than kept out of sight.
            if (std::error_code error; std::filesystem::is_regular_file(RecordingJournal::pathIn(entry), error)) {
                scan.damaged.push_back(entry);
                return true;
            }
            return false;
    }
    return false;
}

}  // namespace

LibraryScans::ScanResult LibraryScans::scan(const Folder& folder, const std::optional<RecoveryCopies>& copies) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);

    ScanResult scan;
    for (const Folder& entry : visibleEntries(folder)) {
        if (take(entry, scan)) {
            continue;
        }
        // Not a reel: a day folder (a plain file lists as an empty one). No deeper than this.
        for (const Folder& inner : visibleEntries(entry)) {
            take(inner, scan);
        }
    }
    std::stable_sort(scan.reels.begin(), scan.reels.end(),
                     [](const Project& a, const Project& b) { return a.info().created > b.info().created; });
    // Before the list shows: a reel the user can open is one whose copy beside it is known.
    if (copies) copies->findBeside(scan.reels);
    return scan;
}

LibraryScans::LibraryScans(BackgroundQueue& queue, ReelList& reels, ReelPictures& pictures, ReelRecovery& recovery,
                           std::optional<RecoveryCopies> copies, QObject* parent)
    : QObject(parent),
      queue_(queue),
      reels_(reels),
      pictures_(pictures),
      recovery_(recovery),
      copies_(std::move(copies)) {}

LibraryScans::~LibraryScans() = default;

void LibraryScans::reload() {
    const std::uint64_t stamp = ++*listClock_;
    // Callers of the synchronous scan may wait for the pictures it starts.
    publish(scan(LibraryFolders::root(), copies_), stamp, ListMotion::none, ThumbnailRequests::now);
}

void LibraryScans::reloadInBackground(ListMotion motion, std::function<void()> then) {
    ++scansRunning_;
    // Ahead of the pictures: the list is what the window waits for.
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [folder = LibraryFolders::root(), copies = copies_, clock = listClock_] {
            const std::uint64_t stamp = ++*clock;
            return std::make_pair(stamp, scan(folder, copies));
        },
        [this, motion, then = std::move(then)](std::pair<std::uint64_t, ScanResult> found) mutable {
            --scansRunning_;
            if (publish(std::move(found.second), found.first, motion) == Publication::stale) {
                reloadInBackground(motion, std::move(then));
                return;
            }
            if (then) {
                then();
            }
        });
}

void LibraryScans::scanAfter(std::function<void()> write, Written written) {
    struct Scanned {
        std::uint64_t stamp = 0;
        ScanResult found;
    };
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [write = std::move(write), folder = LibraryFolders::root(), copies = copies_, clock = listClock_] {
            write();
            const std::uint64_t stamp = ++*clock;
            return Scanned{stamp, scan(folder, copies)};
        },
        [this, written = std::move(written)](Scanned scanned) mutable {
            std::function<void()> tell = written();
            if (publish(std::move(scanned.found), scanned.stamp, ListMotion::none) == Publication::stale) {
                reloadInBackground(ListMotion::none, std::move(tell));
            } else if (tell) {
                tell();
            }
        });
}

LibraryScans::Publication LibraryScans::publish(ScanResult scan, std::uint64_t stamp, ListMotion motion,
                                                ThumbnailRequests requests) {
    if (stamp < shownScan_) {
        // A scan that began later is shown already; it saw all this one saw.
        return Publication::superseded;
    }
    if (stamp < lastChange_) {
        // The disk may have changed under this scan after it listed (a reel trashed or saved
        // here meanwhile); showing it would undo that change in the list.
        return Publication::stale;
    }
    shownScan_ = stamp;
    // Thumbnail requests still going through the list start over: positions may have moved.
    requestCursor_ = 0;
    // A folder this run could not rebuild is listed as the damaged reel it is, and not handed
    // to another recovery; one that is gone or reads now is forgotten.
    ReelRecovery::Found found = recovery_.sort(std::move(scan.damaged));
    std::set<Folder> damagedListed;
    for (Project& reel : found.unrebuilt) {
        damagedListed.insert(reel.folder());
        scan.reels.push_back(std::move(reel));
    }
    // Listed as they are, never handed to a recovery.
    std::set<Folder> tooLargeListed;
    for (Project& reel : scan.tooLarge) {
        damagedListed.insert(reel.folder());
        tooLargeListed.insert(reel.folder());
        scan.reels.push_back(std::move(reel));
    }
    if (!damagedListed.empty()) {
        std::stable_sort(scan.reels.begin(), scan.reels.end(),
                         [](const Project& a, const Project& b) { return a.info().created > b.info().created; });
    }
    if (motion == ListMotion::animated) {
        withMotion([&] { reels_.show(std::move(scan.reels), std::move(damagedListed), std::move(tooLargeListed)); });
    } else {
        reels_.show(std::move(scan.reels), std::move(damagedListed), std::move(tooLargeListed));
    }
    const std::size_t listed = reels_.projects().size();
    qCInfo(libraryLog) << "The library lists" << listed << (listed == 1 ? "reel" : "reels");

    if (requests == ThumbnailRequests::now) {
        requestMissingThumbnails(reels_.projects().size());
    } else if (!batchScheduled_) {
        batchScheduled_ = true;
        QTimer::singleShot(0, this, &LibraryScans::requestNextThumbnailBatch);
    }

    if (!found.toRecover.empty()) {
        // The copies of reels listed now are theirs: a rebuilt reel takes none of them.
        std::set<std::string> listedIdentities;
        if (copies_) {
            for (const Project& reel : reels_.projects())
                listedIdentities.insert(RecoveryCopies::identityOf(reel.info()));
        }
        recovery_.recover(std::move(found.toRecover), std::move(listedIdentities));
    }
    return Publication::shown;
}

void LibraryScans::noteListChange() { lastChange_ = ++*listClock_; }

bool LibraryScans::requestMissingThumbnails(std::size_t limit) {
    const std::vector<Project>& projects = reels_.projects();
    for (std::size_t asked = 0; requestCursor_ < projects.size() && asked < limit; ++requestCursor_) {
        const Project& project = projects[requestCursor_];
        // A damaged reel's movie gives no picture.
        if (!reels_.isDamaged(project.folder()) && !pictures_.hasThumbnail(project.folder())) {
            pictures_.prepareThumbnail(project);
            ++asked;
        }
    }
    return requestCursor_ >= projects.size();
}

void LibraryScans::requestNextThumbnailBatch() {
    // Newest first, as the grid shows them; a list published meanwhile starts over from its top.
    constexpr std::size_t kBatch = 64;
    batchScheduled_ = false;
    if (!requestMissingThumbnails(kBatch)) {
        batchScheduled_ = true;
        QTimer::singleShot(0, this, &LibraryScans::requestNextThumbnailBatch);
    }
}

}  // namespace lumivid
