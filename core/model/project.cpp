#include "core/model/project.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/folder_handle.h"
#include "core/common/guarded_replace.h"
#include "core/common/json_helpers.h"
#include "core/common/log.h"
#include "core/common/uuid.h"
#include "core/media/movie_probe.h"
#include "core/model/auto_zoom.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// A project file holds a few hundred segments at most; the limit only guards against a stray
// huge file under the name. The pointer log of a long recording is larger (about 7 MB an
// hour), and its decoded form several times that.
constexpr std::uintmax_t kProjectFileLimitBytes = Project::kFileLimitBytes;
constexpr std::uintmax_t kEventsFileLimitBytes = 128ull * 1024 * 1024;

bool pathExists(const fs::path& path) {
    std::error_code ignored;
    return fs::exists(path, ignored);
}

// Something (even a broken link) sits at `path`.
bool entryExists(const fs::path& path) {
    std::error_code ignored;
    const auto type = fs::symlink_status(path, ignored).type();
    return type != fs::file_type::not_found && type != fs::file_type::none;
}

// Makes `damaged` a copy of `current` while `current` stays where it is, replacing an older
// copy in one rename. The folder therefore always holds a readable project file, and the only
// copy of the old one is never destroyed: if this fails, nothing has moved.
bool setAside(const fs::path& current, const fs::path& damaged) {
    const fs::path folder = current.parent_path();
    const fs::path temporary = folder / ("." + damaged.filename().string() + "." + Uuid::random().toString() + ".tmp");
    // A hard link is the cheapest exact copy; file systems without links get a byte copy.
    if (::link(current.c_str(), temporary.c_str()) != 0) {
        auto bytes = readWholeFile(current, kProjectFileLimitBytes);
        if (!bytes) return false;
        auto pending = PendingFile::create(damaged, *bytes);
        return pending && pending->commit().ok();
    }
    if (::rename(temporary.c_str(), damaged.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    (void)syncFolder(folder);
    return true;
}

// A change of the record is made afresh on what the file holds when another program wrote it
// in between; one that keeps writing it this often is busy with it.
constexpr int kChangeRounds = 64;
// A file read part written (a program writing it in place) is read again after a pause.
constexpr int kTornReadTries = 20;
constexpr int kTornReadPauseMs = 25;
// Another program holding the file open for writing is waited for this long at most.
constexpr int kBusyTries = 40;
constexpr int kBusyPauseMs = 75;

// The project file's bytes, read through a link at its name or, with Links::refuse, never: a
// link there fails with ELOOP. A FIFO never makes it wait, and the size cap holds.
Result<std::string> readRecordFile(const fs::path& file, Project::FileChange::Links links) {
    return readWholeFile(file, kProjectFileLimitBytes,
                         links == Project::FileChange::Links::refuse ? FinalLink::refuse : FinalLink::follow);
}

}  // namespace

Project::Project(std::filesystem::path folder, ProjectInfo info) : folder_(std::move(folder)), info_(std::move(info)) {}

bool Project::cameraAvailable() const { return info_.hasCamera && pathExists(cameraURL()); }

Status Project::save() const {
    const auto bytes = info_.encodeFile();
    if (!bytes) return bytes.error();
    return saveEncoded(*bytes);
}

Status Project::checkFileSize(std::size_t bytes) {
    if (bytes <= kFileLimitBytes) return success();
    // In the limit's own unit, to a tenth: a size that reads as the limit itself is said to be
    // just over it, never rounded up to a size it is not.
    constexpr double kMebibyte = 1024.0 * 1024.0;
    const auto tenths = static_cast<std::uintmax_t>(std::floor(double(bytes) * 10.0 / kMebibyte));
    const auto limitTenths = static_cast<std::uintmax_t>(double(kFileLimitBytes) * 10.0 / kMebibyte);
    // Whole numbers only: the desktop's locale, which Qt sets, must not make the point a comma.
    const auto mebibytes = [](std::uintmax_t t) {
        return std::to_string(t / 10) + "." + std::to_string(t % 10) + " MiB";
    };
    const std::string size = tenths <= limitTenths ? "just over " + mebibytes(limitTenths) : mebibytes(tenths);
    return Error{LumividCode::projectTooLarge,
                 std::string("The reel is too large to save: its project file would be ") + size + ", more than the " +
                     kFileLimitText + " Lumivid can open again.",
                 std::to_string(bytes) + " bytes"};
}

Status Project::saveEncoded(const std::string& bytes) const {
    if (Status fits = checkFileSize(bytes.size()); !fits) return fits;
    return writeFileAtomically(infoURL(), bytes);
}

Status Project::saveEncoded(const std::string& bytes, const Expected& expected) const {
    if (Status fits = checkFileSize(bytes.size()); !fits) return fits;
    auto replaced = replaceIfUnchanged(infoURL(), bytes, expected, kFileLimitBytes);
    if (!replaced) return replaced.error();
    switch (replaced->kind) {
        case GuardedReplace::Kind::replaced: return success();
        case GuardedReplace::Kind::changed:
            return Error{LumividCode::projectChanged, "Another program changed the project file.", infoURL().string()};
        case GuardedReplace::Kind::busy:
            return Error{LumividCode::projectBusy, "Another program is writing the project file.", infoURL().string()};
    }
    return success();
}

Status Project::saveIn(const FolderHandle& folder) const {
    const auto bytes = info_.encodeFile();
    if (!bytes) return bytes.error();
    if (Status fits = checkFileSize(bytes->size()); !fits) return fits;
    return folder.replaceFile(infoURL().filename().string(), *bytes);
}

Status Project::changeFile(const std::filesystem::path& infoFile, const RecordChange& change) {
    return changeFile(infoFile, change, FileChange{});
}

Status Project::changeFile(const std::filesystem::path& infoFile, const RecordChange& change, const FileChange& how) {
    const Error keptWriting{LumividCode::projectBusy, "Another program kept writing the project file.",
                            infoFile.string()};
    int torn = 0;
    int busy = 0;
    for (int round = 0; round < kChangeRounds; ++round) {
        auto bytes = readRecordFile(infoFile, how.links);
        if (!bytes) return bytes.error();
        auto record = parseJson(*bytes, HugeNumbers::readAsNull);
        // A program writing the file in place leaves it part written for a moment.
        if (!record && ++torn <= kTornReadTries) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kTornReadPauseMs));
            continue;
        }
        if (!record) return Error{ErrorDomain::lumivid, "The project file is not valid JSON.", record.error().cause};
        // Read as a whole reel first: nothing is written into a file that is no reel's.
        const auto info = ProjectInfo::fromJson(*record);
        if (!info) return info.error();
        nlohmann::json changed = *record;
        change(changed, *info);
        if (changed == *record) return success();
        const auto written = writeJson(changed, JsonLayout::pretty);
        if (!written) return written.error();
        if (Status fits = checkFileSize(written->size()); !fits) return fits;
        // Compared again at the very moment of replacing: the file must still hold what was
        // read, or the change is made afresh on what it holds now.
        const std::string& read = *bytes;
        auto replaced = replaceIfUnchanged(
            infoFile, *written, [&read](std::string_view current) { return current == read; }, kFileLimitBytes,
            how.beforeSwap);
        if (!replaced) return replaced.error();
        switch (replaced->kind) {
            case GuardedReplace::Kind::replaced: return success();
            case GuardedReplace::Kind::changed: break;
            case GuardedReplace::Kind::busy:
                // Another program is writing the file just now: a moment later it is done.
                if (++busy > kBusyTries) return keptWriting;
                std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPauseMs));
                break;
        }
    }
    return keptWriting;
}

RecordingEvents Project::loadEvents() const { return readEvents().events; }

Project::EventsRead Project::readEvents() const {
    auto events = RecordingEvents::readFile(eventsURL(), kEventsFileLimitBytes);
    if (events) return {std::move(*events), {}};
    const Error& error = events.error();
    // None at all is an imported video's case, and no fault of the reel.
    if (error.domain == ErrorDomain::fileSystem && error.code == ENOENT) return {RecordingEvents::empty(), {}};
    logError(lcModel(), "Reading " + eventsURL().string(), error);
    // A log that cannot be read plays as no log, but the user hears why the clicks are missing.
    std::string why;
    if (error.domain != ErrorDomain::fileSystem) {
        why = "is damaged";
    } else if (error.code == EFBIG) {
        why = "is larger than " + std::to_string(kEventsFileLimitBytes / (1024 * 1024)) + " MB";
    } else if (error.code == EINVAL) {
        why = "cannot be read (not a regular file)";
    } else {
        std::string reason = std::strerror(error.code);
        // In the middle of a sentence, but "I/O error" keeps its capitals.
        if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
            reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
        }
        why = "cannot be read (" + reason + ")";
    }
    return {RecordingEvents::empty(), eventsURL().filename().string() + " " + why};
}

RecordingEvents Project::loadEvents(const EventsWindow& window) const {
    if (!pathExists(eventsURL())) return RecordingEvents::empty();
    auto events = EventsWindowReader::read(eventsURL(), window);
    if (!events) {
        logError(lcModel(), "Reading " + eventsURL().string(), events.error());
        return RecordingEvents::empty();
    }
    return std::move(*events);
}

Project::LoadResult Project::inspect(const std::filesystem::path& folder) {
    auto loaded = load(folder);
    if (loaded) return LoadResult::ok(std::move(*loaded));
    if (loaded.error().is(LumividCode::notAReel)) return LoadResult::none();
    if (loaded.error().is(LumividCode::projectTooLarge)) return LoadResult::tooLarge();
    return LoadResult::damaged();
}

Result<Project> Project::load(const std::filesystem::path& folder) {
    Project project(folder, ProjectInfo{});
    if (!pathExists(project.rawURL())) {
        return Error{LumividCode::notAReel, "The folder holds no recording.", project.rawURL().string()};
    }
    const Error damaged{LumividCode::projectDamaged, "The project file could not be read."};
    const auto bytes = readWholeFile(project.infoURL(), kProjectFileLimitBytes);
    if (!bytes) {
        // Only too large: every edit is still in it, and a rebuild would drop them all.
        if (bytes.error().domain == ErrorDomain::fileSystem && bytes.error().code == EFBIG) {
            return Error{LumividCode::projectTooLarge,
                         std::string("The project file is larger than ") + kFileLimitText + ".",
                         project.infoURL().string()};
        }
        return Error(damaged).because(bytes.error());
    }
    auto info = ProjectInfo::decodeFile(*bytes);
    if (!info) return Error(damaged).because(project.infoURL().string()).because(info.error());
    project.info_ = std::move(*info);
    return project;
}

std::optional<ProjectInfo::Salvage> Project::salvage(const std::filesystem::path& folder) {
    const auto bytes = readWholeFile(Project(folder, ProjectInfo{}).infoURL(), kProjectFileLimitBytes);
    if (!bytes) return std::nullopt;
    auto salvaged = ProjectInfo::salvageFile(*bytes);
    if (!salvaged) return std::nullopt;
    return std::move(*salvaged);
}

Result<Project> Project::registerReel(const std::filesystem::path& folder, const Registration& registration) {
    auto registered = registerSteps(folder, registration);
    if (!registered) logError(lcModel(), "Registering the reel in " + folder.string(), registered.error());
    return registered;
}

Result<Project> Project::registerSteps(const std::filesystem::path& folder, const Registration& registration) {
    Project project(folder, ProjectInfo{});

    // Measure the movie first: a folder whose movie cannot be measured keeps its files as they
    // were.
    const Error unusable{ErrorDomain::lumivid, "The recording cannot be used.", project.rawURL().string()};
    const auto probe = probeMovie(project.rawURL());
    if (!probe) return Error(unusable).because(probe.error());
    if (!probe->hasVideo) return Error(unusable).because("no video stream");
    // The frame size is stored as encoded; a stream that does not know its size is unusable.
    if (probe->width <= 0 || probe->height <= 0) return Error(unusable).because("the video's frame size is unknown");
    // The reel lasts as long as its picture, as its composition does: from the first picture
    // (a movie's timeline may begin well before it) to the last, whatever the sound does.
    const double duration = probe->reelSeconds();
    if (!std::isfinite(duration) || !(duration > 0)) return Error(unusable).because("the length is unknown");

    const RecordingEvents events = project.loadEvents();

    ProjectInfo& info = project.info_;
    const auto& salvaged = registration.salvaged;
    if (salvaged) info = salvaged->info;
    const auto fresh = [&salvaged](std::string_view key) { return !salvaged || salvaged->isUnread(key); };
    if (fresh("name")) info.name = registration.name;
    if (fresh("created")) info.created = registration.created;
    if (fresh("duration")) info.duration = duration;
    // One size: a side that did not read takes the other from the movie too.
    if (fresh("width") || fresh("height")) {
        info.width = probe->width;
        info.height = probe->height;
    }
    if (fresh("hasCamera")) info.hasCamera = registration.hasCamera;
    if (fresh("cameraOffset")) info.cameraOffset = registration.cameraOffset;
    if (fresh("hasAudio")) info.hasAudio = registration.hasAudio;
    if (fresh("cameraNotFound")) info.cameraNotFound = registration.cameraNotFound;
    // Settings are carried over only from a damaged file whose settings still read: every edit
    // the user made is there. Otherwise a registered reel starts afresh.
    if (fresh("settings")) {
        info.settings = ProjectSettings{};
        info.settings.aspect = registration.aspect.value_or(AspectRatio::wide);
        info.settings.zooms = AutoZoom::segments(events.clicks, duration, registration.zoomLevel);
    }

    // The new file is complete, on disk and known to read back before the old one is touched.
    const Error unwritten{ErrorDomain::lumivid, "The project file could not be written.", project.infoURL().string()};
    const auto bytes = info.encodeFile();
    if (!bytes) return Error(unwritten).because(bytes.error());
    auto pending = PendingFile::create(project.infoURL(), *bytes);
    if (!pending) return Error(unwritten).because(pending.error());
    const auto written = readWholeFile(pending->path(), kProjectFileLimitBytes);
    if (!written) return Error(unwritten).because(written.error());
    const auto readBack = ProjectInfo::decodeFile(*written);
    if (!readBack) return Error(unwritten).because(readBack.error());
    ProjectInfo expected = info;
    expected.created = std::chrono::floor<std::chrono::seconds>(info.created);  // stored to the second
    if (!(*readBack == expected)) return Error(unwritten).because("it reads back different");

    if (entryExists(project.infoURL()) && !setAside(project.infoURL(), project.damagedURL())) {
        return Error(unwritten).because("the old file could not be set aside as " + project.damagedURL().string());
    }
    if (auto committed = pending->commit(); !committed) return Error(unwritten).because(committed.error());
    return project;
}

}  // namespace lumivid
