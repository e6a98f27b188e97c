#include "core/model/recovery_copies.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <QString>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/common/log.h"
#include "core/model/project_info.h"

namespace lumivid {

namespace {

// The top-level key of a copy's record that says why it was kept, and its one value; a copy
// without it was kept because its save failed.
constexpr const char* kCauseKey = "lumividRecoveryCause";
constexpr const char* kOutsideChange = "outsideChange";

RecoveryCopies::Cause causeOf(const ProjectInfo& info) {
    if (info.unknownKeys.empty()) return RecoveryCopies::Cause::saveFailed;
    const nlohmann::json keys = nlohmann::json::parse(info.unknownKeys, nullptr, false);
    const bool outside = keys.is_object() && keys.contains(kCauseKey) && keys[kCauseKey] == kOutsideChange;
    return outside ? RecoveryCopies::Cause::outsideChange : RecoveryCopies::Cause::saveFailed;
}


namespace fs = std::filesystem;

constexpr std::uintmax_t kCopyLimitBytes = RecoveryCopies::kReadLimitBytes;

constexpr const char* kBesideName = ".lumivid-recovery.json";
constexpr const char* kIdentityPrefix = "reel-";

// FNV-1a: stable across runs, builds and machines, which std::hash does not promise.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string hexName(const char* prefix, std::uint64_t hash) {
    char name[40];
    std::snprintf(name, sizeof name, "%s%016llx.json", prefix, static_cast<unsigned long long>(hash));
    return name;
}

// The shortest text that reads back as the same number, the same on every machine.
std::string numberText(double value) {
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::chrono::seconds createdSecond(const ProjectInfo& info) {
    return std::chrono::floor<std::chrono::seconds>(info.created.time_since_epoch());
}

// The recording's own facts, which stay whatever becomes of the reel: its record keeps the
// moment to the second, so the copy's record and the reel's agree however the reel was read.
bool sameRecording(const ProjectInfo& a, const ProjectInfo& b) {
    return createdSecond(a) == createdSecond(b) && a.duration == b.duration && a.width == b.width &&
           a.height == b.height;
}

// The copy's file name in a folder of copies.
std::string identityName(const ProjectInfo& info) {
    const std::string facts = std::to_string(createdSecond(info).count()) + ' ' + numberText(info.duration) + ' ' +
                              numberText(info.width) + ' ' + numberText(info.height);
    return hexName(kIdentityPrefix, fnv1a(facts));
}

// One spelling per folder: "/reels/a", "/reels/a/" and "/reels/./a" are the same reel, and so is
// a path through a linked folder. A folder that is gone keeps the spelling it was given.
std::string folderKey(const fs::path& folder) {
    std::error_code error;
    fs::path normal = fs::weakly_canonical(folder, error);
    if (error) normal = fs::absolute(folder, error).lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
    return normal.string();
}

// The name the copies had before they were the reel's own: a hash of the reel's folder. Still
// read, so that a copy written before this version is offered.
std::string folderName(const fs::path& reelFolder) { return hexName("", fnv1a(folderKey(reelFolder))); }

bool isHex(std::string_view text) { return text.find_first_not_of("0123456789abcdef") == std::string_view::npos; }

bool isFolderName(std::string_view name) {
    return name.size() == 21 && name.ends_with(".json") && isHex(name.substr(0, 16));
}

bool isIdentityName(std::string_view name) {
    const std::string_view prefix = kIdentityPrefix;
    return name.size() == prefix.size() + 21 && name.starts_with(prefix) && isFolderName(name.substr(prefix.size()));
}

Error systemError(int number, const std::string& message, const fs::path& path) {
    return Error::fromLibrary(ErrorDomain::fileSystem, number, message + " " + path.string(),
                              std::generic_category().message(number));
}

enum class Use { read, write };

// Whether `folder` is a folder of this user's, not a link: a folder of copies is used only then,
// since a folder another user can reach would hand them the edits, or us theirs. One to write
// in is made private (the copies hold what the reels' own files hold); one only others cannot
// write in is read.
Status ownFolder(const fs::path& folder, Use use) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return systemError(errno, "Cannot look at", folder);
    if (S_ISLNK(info.st_mode)) return systemError(ELOOP, "A link stands in the place of", folder);
    if (!S_ISDIR(info.st_mode)) return systemError(ENOTDIR, "A file stands in the place of", folder);
    if (info.st_uid != ::geteuid()) return systemError(EPERM, "Another user owns", folder);
    const mode_t open = use == Use::write ? 077 : 022;
    if ((info.st_mode & open) == 0) return success();
    if (use == Use::read) return systemError(EPERM, "Others may write in", folder);
    if (::chmod(folder.c_str(), 0700) != 0) return systemError(errno, "Cannot make private", folder);
    return success();
}

// Makes `folder` when it is missing (with its parents when `withParents`), readable by the user
// alone, and checks that it is the user's own.
Status makeFolder(const fs::path& folder, bool withParents) {
    if (withParents && folder.has_parent_path()) {
        std::error_code ignored;
        fs::create_directories(folder.parent_path(), ignored);
    }
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return systemError(errno, "Cannot create", folder);
    return ownFolder(folder, Use::write);
}

bool isThere(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

// Removes `file`, flushing its folder when it was there; true when it is gone.
bool removeFile(const fs::path& file) {
    if (::unlink(file.c_str()) == 0) {
        (void)syncFolder(file.parent_path());
        return true;
    }
    return errno == ENOENT;
}

std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

bool isFullDisk(const Error& error) {
    return error.domain == ErrorDomain::fileSystem && (error.code == ENOSPC || error.code == EDQUOT);
}

bool isReadOnly(const Error& error) {
    return error.domain == ErrorDomain::fileSystem &&
           (error.code == EROFS || error.code == EACCES || error.code == EPERM);
}

}  // namespace

// A file at one of a reel's places.
struct RecoveryCopies::Found {
    fs::path file;
    std::chrono::system_clock::time_point written;
    // Named for the reel itself (in a folder of copies): nobody else's copy has that name.
    bool named = false;
    // Filled once the file was read and is this reel's.
    std::string bytes;
    ProjectSettings settings;
    Cause cause = Cause::saveFailed;
};

// Which reels have a copy, by their copies' names, as far as this process knows. Before the
// listing is done, the discards made meanwhile are noted, so that a listing which saw a folder
// before one of them cannot undo it.
struct RecoveryCopies::Index {
    std::mutex mutex;
    bool listed = false;
    std::set<std::string> present;
    // Removed while the folders were not listed yet: whatever the listing saw of them is gone.
    std::set<std::string> removed;
    // Held while listing, so two listings never merge what they saw.
    std::mutex listing;

    void wrote(const std::string& name) {
        const std::lock_guard lock(mutex);
        present.insert(name);
        removed.erase(name);
    }
    void discarded(const std::string& name) {
        const std::lock_guard lock(mutex);
        present.erase(name);
        if (!listed) removed.insert(name);
    }
};

RecoveryCopies::RecoveryCopies(std::vector<fs::path> folders, Beside beside, std::vector<fs::path> untilLogout)
    : folders_(std::move(folders)),
      untilLogout_(std::move(untilLogout)),
      beside_(beside),
      index_(std::make_shared<Index>()) {}

std::optional<fs::path> RecoveryCopies::runtimeFolder() {
    const char* value = std::getenv("XDG_RUNTIME_DIR");
    if (value == nullptr || *value == '\0' || fs::path(value).is_relative()) return std::nullopt;
    return fs::path(value) / "lumivid-recovery";
}

RecoveryCopies RecoveryCopies::forUser(const fs::path& cacheFolder) {
    std::vector<fs::path> folders{cacheFolder};
    std::vector<fs::path> untilLogout;
    if (auto runtime = runtimeFolder()) {
        folders.push_back(*runtime);
        untilLogout.push_back(std::move(*runtime));
    }
    return RecoveryCopies(std::move(folders), Beside::allowed, std::move(untilLogout));
}

fs::path RecoveryCopies::fileFor(const Project& reel) const {
    const std::string name = identityName(reel.info());
    return folders_.empty() ? besideFile(reel.folder()) : folders_.front() / name;
}

fs::path RecoveryCopies::besideFile(const fs::path& reelFolder) { return reelFolder / kBesideName; }

std::vector<fs::path> RecoveryCopies::placesFor(const Project& reel) const {
    std::vector<fs::path> places = folders_;
    if (beside_ == Beside::allowed) places.push_back(reel.folder());
    return places;
}

Result<RecoveryCopies::Kept> RecoveryCopies::write(const Project& reel, std::string_view bytes) const {
    const std::string name = identityName(reel.info());
    std::vector<Failure> failures;
    for (std::size_t i = 0; i < folders_.size(); ++i) {
        const fs::path& folder = folders_[i];
        // The first folder is the application's own to make; the others live in folders the
        // system provides, which are not made again when they are gone.
        Status written = makeFolder(folder, i == 0);
        if (written) written = writeFileAtomically(folder / name, bytes);
        if (written) {
            index_->wrote(name);
            const bool memory = std::find(untilLogout_.begin(), untilLogout_.end(), folder) != untilLogout_.end();
            return Kept{folder / name, std::move(failures), memory};
        }
        failures.push_back({folder, written.error()});
    }
    if (beside_ == Beside::allowed) {
        const fs::path file = besideFile(reel.folder());
        if (Status written = writeFileAtomically(file, bytes); written) {
            index_->wrote(name);
            return Kept{file, std::move(failures), false};
        } else {
            failures.push_back({file, written.error()});
        }
    }
    return notKept(failures);
}

std::vector<RecoveryCopies::Found> RecoveryCopies::candidates(const Project& reel) const {
    const std::string name = identityName(reel.info());
    std::optional<std::string> oldName;
    std::vector<Found> found;
    const auto take = [&found](const fs::path& file, bool named) {
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) return false;
        // Through a link the file's own time; a link to nothing is still something to look at.
        if (struct stat target {}; ::stat(file.c_str(), &target) == 0) info = target;
        found.push_back(Found{file, modificationTime(info), named, {}, {}, Cause::saveFailed});
        return true;
    };
    for (const fs::path& folder : folders_) {
        if (!ownFolder(folder, Use::read)) continue;
        if (take(folder / name, true)) continue;
        if (!oldName) oldName = folderName(reel.folder());
        take(folder / *oldName, false);
    }
    if (beside_ == Beside::allowed) take(besideFile(reel.folder()), false);
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.written > b.written; });
    return found;
}

std::optional<RecoveryCopies::Found> RecoveryCopies::newest(const Project& reel, bool dropUseless) const {
    for (Found& candidate : candidates(reel)) {
        auto bytes = readWholeFile(candidate.file, kCopyLimitBytes);
        if (!bytes) {
            // One that is there but cannot be read (too large, not a file) is no more use than a
            // damaged one.
            logError(lcModel(), "Reading the recovery copy " + candidate.file.string(), bytes.error());
            if (dropUseless) removeFile(candidate.file);
            continue;
        }
        auto info = ProjectInfo::decodeFile(*bytes);
        if (!info) {
            logError(lcModel(),
                     "The recovery copy " + candidate.file.string() + " is damaged" + (dropUseless ? " and goes" : ""),
                     info.error());
            if (dropUseless) removeFile(candidate.file);
            continue;
        }
        if (!sameRecording(*info, reel.info())) {
            // Another reel's, left where it was at that reel's old path or copied along with a
            // folder: that reel may still come for it.
            qCInfo(lcModel()).noquote() << "The recovery copy" << text(candidate.file) << "is another reel's than"
                                        << text(reel.folder()) << "and stays";
            continue;
        }
        candidate.bytes = std::move(*bytes);
        candidate.settings = std::move(info->settings);
        candidate.cause = causeOf(*info);
        return std::move(candidate);
    }
    return std::nullopt;
}

std::optional<RecoveryCopies::Copy> RecoveryCopies::find(const Project& reel) const {
    auto found = newest(reel, false);
    if (!found) return std::nullopt;
    return Copy{std::move(found->bytes), found->written, std::move(found->file)};
}

std::optional<RecoveryCopies::Edits> RecoveryCopies::edits(const Project& reel) const {
    auto found = newest(reel, true);
    if (!found) {
        // Looked for everywhere: whatever the list said, this reel has nothing to offer.
        index_->discarded(identityName(reel.info()));
        return std::nullopt;
    }
    return Edits{std::move(found->settings), found->written, found->cause};
}

void RecoveryCopies::markCause(ProjectInfo& info, Cause cause) {
    nlohmann::json keys = nlohmann::json::object();
    if (!info.unknownKeys.empty()) {
        keys = nlohmann::json::parse(info.unknownKeys, nullptr, false);
        if (!keys.is_object()) keys = nlohmann::json::object();
    }
    if (cause == Cause::outsideChange) {
        keys[kCauseKey] = kOutsideChange;
    } else {
        keys.erase(kCauseKey);
    }
    info.unknownKeys = keys.empty() ? std::string() : keys.dump();
}

void RecoveryCopies::discard(const Project& reel) const {
    for (const Found& candidate : candidates(reel)) {
        bool ours = candidate.named;
        if (!ours) {
            // A file not named for the reel goes when it is the reel's, or of no use to anyone;
            // another reel's copy stays for that reel.
            auto bytes = readWholeFile(candidate.file, kCopyLimitBytes);
            auto info = bytes ? ProjectInfo::decodeFile(*bytes) : Result<ProjectInfo>(bytes.error());
            ours = !info || sameRecording(*info, reel.info());
        }
        if (ours && !removeFile(candidate.file)) {
            const int number = errno;
            logError(lcModel(), "Removing the recovery copy " + candidate.file.string(),
                     systemError(number, "Cannot remove", candidate.file));
        }
    }
    // Even when a removal failed: what is left there (a folder in the copy's place) is no copy
    // that could be offered.
    index_->discarded(identityName(reel.info()));
}

std::string RecoveryCopies::identityOf(const ProjectInfo& info) { return identityName(info); }

std::optional<fs::path> RecoveryCopies::adopt(const Project& rebuilt, const std::set<std::string>& listed) const {
    const std::string mine = identityName(rebuilt.info());
    struct Candidate {
        fs::path file;
        std::chrono::system_clock::time_point written;
        ProjectInfo info;
    };
    std::optional<Candidate> best;
    const auto consider = [&](const fs::path& file) {
        struct stat status {};
        if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
        auto bytes = readWholeFile(file, kCopyLimitBytes);
        if (!bytes) return;
        auto info = ProjectInfo::decodeFile(*bytes);
        if (!info) return;
        // The recording's movie is the same one: its length and picture size, as read from it.
        const bool sameMovie = info->duration == rebuilt.info().duration && info->width == rebuilt.info().width &&
                               info->height == rebuilt.info().height;
        const std::string theirs = identityName(*info);
        if (!sameMovie || theirs == mine || listed.contains(theirs)) return;
        const auto written = modificationTime(status);
        if (!best || written > best->written) best = Candidate{file, written, std::move(*info)};
    };
    for (const fs::path& folder : folders_) {
        if (!isThere(folder) || !ownFolder(folder, Use::read)) continue;
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (isIdentityName(name) || isFolderName(name)) consider(entry->path());
        }
    }
    if (beside_ == Beside::allowed) consider(besideFile(rebuilt.folder()));
    if (!best) return std::nullopt;
    const std::string oldName = identityName(best->info);
    // The rebuilt reel's identity: the copy is found as its own from now on.
    best->info.created = rebuilt.info().created;
    const auto bytes = best->info.encodeFile();
    if (!bytes) return std::nullopt;
    const auto kept = write(rebuilt, *bytes);
    if (!kept) {
        logError(
            lcModel(),
            "Keeping the recovery copy " + best->file.string() + " for the rebuilt reel " + rebuilt.folder().string(),
            kept.error());
        return std::nullopt;
    }
    if (kept->file != best->file) removeFile(best->file);
    index_->discarded(oldName);
    qCInfo(lcModel()).noquote() << "The recovery copy" << text(best->file) << "of the recording rebuilt at"
                                << text(rebuilt.folder()) << "is kept for it as" << text(kept->file);
    return kept->file;
}

void RecoveryCopies::list() const {
    const std::lock_guard listing(index_->listing);
    {
        const std::lock_guard lock(index_->mutex);
        if (index_->listed) return;
    }
    std::set<std::string> seen;
    for (const fs::path& folder : folders_) {
        if (!isThere(folder)) continue;  // none made yet: no copy
        if (Status own = ownFolder(folder, Use::read); !own) {
            logError(lcModel(), "Leaving the recovery copies in " + folder.string() + " unread", own.error());
            continue;
        }
        std::error_code error;
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
            const std::string name = entry->path().filename().string();
            if (isIdentityName(name)) {
                seen.insert(name);
            } else if (isFolderName(name)) {
                // Written before copies were named for their reels: whose it is, its record says.
                const auto bytes = readWholeFile(entry->path(), kCopyLimitBytes);
                const auto info = bytes ? ProjectInfo::decodeFile(*bytes) : Result<ProjectInfo>(bytes.error());
                if (info) seen.insert(identityName(*info));
            }
        }
        if (error && error != std::errc::no_such_file_or_directory) {
            logError(lcModel(), "Listing the recovery copies in " + folder.string(),
                     systemError(error.value(), "Cannot list", folder));
            return;
        }
    }
    const std::lock_guard lock(index_->mutex);
    for (const std::string& name : seen) {
        if (!index_->removed.contains(name)) index_->present.insert(name);
    }
    index_->removed.clear();
    index_->listed = true;
}

void RecoveryCopies::findBeside(const std::vector<Project>& reels) const {
    if (beside_ != Beside::allowed) return;
    std::vector<std::string> names;
    for (const Project& reel : reels) {
        if (isThere(besideFile(reel.folder()))) names.push_back(identityName(reel.info()));
    }
    if (names.empty()) return;
    // Only ever adds: a copy gone meanwhile costs one look off the main thread as the reel opens,
    // while one missed would never be offered.
    const std::lock_guard lock(index_->mutex);
    index_->present.insert(names.begin(), names.end());
}

bool RecoveryCopies::listed() const {
    const std::lock_guard lock(index_->mutex);
    return index_->listed;
}

std::optional<bool> RecoveryCopies::known(const Project& reel) const {
    const std::string name = identityName(reel.info());
    const std::lock_guard lock(index_->mutex);
    if (!index_->listed) return std::nullopt;
    return index_->present.contains(name);
}

Error RecoveryCopies::notKept(const std::vector<Failure>& failures) {
    if (failures.empty()) return Error{ErrorDomain::lumivid, "Lumivid has no place to keep a copy of your edits."};
    std::string cause;
    for (const Failure& failure : failures) {
        if (!cause.empty()) cause += "; ";
        cause += failure.place.string() + ": " + failure.why.describe();
    }
    const auto first = [&failures](bool (*is)(const Error&)) {
        return std::find_if(failures.begin(), failures.end(), [is](const Failure& f) { return is(f.why); });
    };
    std::string message = "Your edits couldn’t be kept for the next open.";
    auto telling = first(isFullDisk);
    if (telling != failures.end()) {
        message = "The disk is full, so your edits couldn’t be kept for the next open.";
    } else if (telling = first(isReadOnly); telling != failures.end()) {
        message = "Lumivid’s folders are read-only, so your edits couldn’t be kept for the next open.";
    } else {
        telling = failures.begin();
    }
    return Error::fromLibrary(telling->why.domain, telling->why.code, std::move(message), std::move(cause));
}

}  // namespace lumivid
