#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include "app/library/library.h"
#include "app/library/reel_list.h"
#include "app/library/reel_pictures.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "app/polish/with_motion.h"
#include "app/settings/settings_store.h"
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
bool take(const std::filesystem::path& entry, Library::ScanResult& scan) {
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

std::filesystem::path Library::root() {
    // An empty value counts as unset: an empty path would make the working folder the library.
    if (const char* value = std::getenv("LUMIVID_LIBRARY_DIR"); value != nullptr && *value != '\0') {
        return std::filesystem::path(value);
    }
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty()) {
        movies = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    }
    return std::filesystem::path(QFile::encodeName(movies).toStdString()) / "Lumivid";
}

std::filesystem::path Library::exportFolder(const SettingsStore& settings) {
    const QString setting = settings.value(SettingsStore::exportFolder);
    if (!setting.isEmpty()) return exportFolderNamed(setting);
    return root() / "Exports";
}

std::filesystem::path Library::exportFolderNamed(const QString& setting) {
    const bool home = setting == QStringLiteral("~") || setting.startsWith(QStringLiteral("~/"));
    const QString named = home ? QDir::homePath() + setting.mid(1) : setting;
    return std::filesystem::path(QFile::encodeName(named).toStdString());
}

Library::ScanResult Library::scan(const Folder& folder, const std::optional<RecoveryCopies>& copies) {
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

void Library::reload() {
    const std::uint64_t stamp = ++*listClock_;
    // Callers of the synchronous scan may wait for the pictures it starts.
    publish(scan(root(), services_.recoveryCopies), stamp, ListMotion::none, ThumbnailRequests::now);
}

void Library::reloadInBackground(ListMotion motion, std::function<void()> then) {
    ++scansRunning_;
    // Ahead of the pictures: the list is what the window waits for.
    queue_->run(
        this, BackgroundPriority::userInitiated,
        [folder = root(), copies = services_.recoveryCopies, clock = listClock_] {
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

Library::Publication Library::publish(ScanResult scan, std::uint64_t stamp, ListMotion motion,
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
    std::map<Folder, Project> unrebuilt;
    std::set<Folder> damagedListed;
    std::vector<Folder> toRecover;
    for (Folder& entry : scan.damaged) {
        if (const auto it = unrebuilt_.find(entry); it != unrebuilt_.end()) {
            scan.reels.push_back(it->second);
            damagedListed.insert(entry);
            unrebuilt.insert(unrebuilt_.extract(it));
        } else if (!isBeingWritten(entry) && !recovering_.contains(entry)) {
            // A folder a recording or an import is still writing into looks damaged until its
            // project file is written; recovering it then would race the writer.
            toRecover.push_back(std::move(entry));
        }
    }
    unrebuilt_ = std::move(unrebuilt);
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
        withMotion([&] { reels_->show(std::move(scan.reels), std::move(damagedListed), std::move(tooLargeListed)); });
    } else {
        reels_->show(std::move(scan.reels), std::move(damagedListed), std::move(tooLargeListed));
    }
    const std::size_t listed = reels_->projects().size();
    qCInfo(libraryLog) << "The library lists" << listed << (listed == 1 ? "reel" : "reels");

    if (requests == ThumbnailRequests::now) {
        requestMissingThumbnails(reels_->projects().size());
    } else if (!batchScheduled_) {
        batchScheduled_ = true;
        QTimer::singleShot(0, this, &Library::requestNextThumbnailBatch);
    }

    if (!toRecover.empty()) {
        recover(std::move(toRecover));
    }
    return Publication::shown;
}

void Library::noteListChange() { lastChange_ = ++*listClock_; }

bool Library::requestMissingThumbnails(std::size_t limit) {
    const std::vector<Project>& projects = reels_->projects();
    for (std::size_t asked = 0; requestCursor_ < projects.size() && asked < limit; ++requestCursor_) {
        const Project& project = projects[requestCursor_];
        // A damaged reel's movie gives no picture.
        if (!reels_->isDamaged(project.folder()) && !pictures_->hasThumbnail(project.folder())) {
            pictures_->prepareThumbnail(project);
            ++asked;
        }
    }
    return requestCursor_ >= projects.size();
}

void Library::requestNextThumbnailBatch() {
    // Newest first, as the grid shows them; a list published meanwhile starts over from its top.
    constexpr std::size_t kBatch = 64;
    batchScheduled_ = false;
    if (!requestMissingThumbnails(kBatch)) {
        batchScheduled_ = true;
        QTimer::singleShot(0, this, &Library::requestNextThumbnailBatch);
    }
}

std::filesystem::path Library::newProjectFolder(const QDateTime& date) {
    const Folder folder = chooseProjectFolder(date);
    (void)makeProjectFolder(folder);
    return folder;
}

std::filesystem::path Library::chooseProjectFolder(const QDateTime& date) {
    const QDateTime local = date.toLocalTime();
    const std::string dayName = local.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string timeName = local.toString(QStringLiteral("HH.mm.ss")).toStdString();
    const Folder day = root() / dayName;
    Folder candidate = day / timeName;
    std::error_code error;
    // A name handed out before may not be made yet.
    for (int counter = 2;
         beingWritten_.contains(candidate) || std::filesystem::exists(std::filesystem::symlink_status(candidate, error));
         ++counter) {
        candidate = day / (timeName + "-" + std::to_string(counter));
    }
    beingWritten_.insert(candidate);
    return candidate;
}

Status Library::makeProjectFolder(const Folder& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return success();
    const int code = error ? error.value() : ENOTDIR;
    const std::string cause = error ? error.message() : std::string("not a folder");
    return Error::fromLibrary(ErrorDomain::fileSystem, code, "The reel’s folder couldn’t be made.",
                              folder.string() + ": " + cause);
}

void Library::releaseProjectFolder(const Folder& folder) { beingWritten_.erase(folder); }

bool Library::isBeingWritten(const Folder& folder) const { return beingWritten_.contains(folder); }

}  // namespace lumivid
