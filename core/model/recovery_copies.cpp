#include "core/model/recovery_copies.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/common/log.h"
#include "core/model/project_info.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// As large as a project file may be.
constexpr std::uintmax_t kCopyLimitBytes = 16ull * 1024 * 1024;

// One spelling per folder: "/reels/a", "/reels/a/" and "/reels/./a" are the same reel, and so is
// a path through a linked folder. A folder that is gone keeps the spelling it was given.
std::string folderKey(const fs::path& folder) {
    std::error_code error;
    fs::path normal = fs::weakly_canonical(folder, error);
    if (error) normal = fs::absolute(folder, error).lexically_normal();
    if (!normal.has_filename() && normal.has_parent_path()) normal = normal.parent_path();
    return normal.string();
}

// FNV-1a: stable across runs, builds and machines, which std::hash does not promise.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::chrono::system_clock::time_point modificationTime(const struct stat& info) {
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace

// The copies' file names, as far as this process knows them. Before the listing is done, the
// writes and discards made meanwhile are noted, so that a listing which saw the folder before
// one of them cannot undo it.
struct RecoveryCopies::Index {
    std::mutex mutex;
    bool listed = false;
    std::set<std::string> present;
    // Removed while the folder was not listed yet: whatever the listing saw of them is gone.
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

RecoveryCopies::RecoveryCopies(fs::path folder) : folder_(std::move(folder)), index_(std::make_shared<Index>()) {}

fs::path RecoveryCopies::fileFor(const fs::path& projectFolder) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(fnv1a(folderKey(projectFolder))));
    return folder_ / name;
}

Status RecoveryCopies::write(const fs::path& projectFolder, std::string_view bytes) const {
    std::error_code error;
    if (folder_.has_parent_path()) fs::create_directories(folder_.parent_path(), error);
    // The copies hold what the reels' own files hold, which may be private.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) {
        return Error::fromLibrary(ErrorDomain::fileSystem, errno, "Cannot create " + folder_.string(),
                                  std::generic_category().message(errno));
    }
    const fs::path file = fileFor(projectFolder);
    Status written = writeFileAtomically(file, bytes);
    if (written) index_->wrote(file.filename().string());
    return written;
}

std::optional<RecoveryCopies::Copy> RecoveryCopies::find(const fs::path& projectFolder) const {
    const fs::path file = fileFor(projectFolder);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    auto bytes = readWholeFile(file, kCopyLimitBytes);
    if (!bytes) {
        logError(lcModel(), "Reading the recovery copy " + file.string(), bytes.error());
        return std::nullopt;
    }
    return Copy{std::move(*bytes), modificationTime(info)};
}

std::optional<RecoveryCopies::Edits> RecoveryCopies::edits(const fs::path& projectFolder) const {
    auto copy = find(projectFolder);
    if (!copy) {
        // One that is there but cannot be read (too large, not a file) is no more use than a
        // damaged one; find() has said why.
        struct stat info {};
        if (::lstat(fileFor(projectFolder).c_str(), &info) == 0) discard(projectFolder);
        return std::nullopt;
    }
    auto info = ProjectInfo::decodeFile(copy->bytes);
    if (!info) {
        logError(lcModel(), "The recovery copy for " + projectFolder.string() + " is damaged and goes", info.error());
        discard(projectFolder);
        return std::nullopt;
    }
    return Edits{std::move(info->settings), copy->written};
}

void RecoveryCopies::discard(const fs::path& projectFolder) const {
    const fs::path file = fileFor(projectFolder);
    if (::unlink(file.c_str()) == 0) (void)syncFolder(folder_);
    // Even when the unlink failed: what is left there (a folder in the copy's place) is no copy
    // that could be offered.
    index_->discarded(file.filename().string());
}

void RecoveryCopies::list() const {
    const std::lock_guard listing(index_->listing);
    {
        const std::lock_guard lock(index_->mutex);
        if (index_->listed) return;
    }
    std::set<std::string> seen;
    std::error_code error;
    for (fs::directory_iterator entry(folder_, error), end; !error && entry != end; entry.increment(error)) {
        seen.insert(entry->path().filename().string());
    }
    if (error && error != std::errc::no_such_file_or_directory) {
        logError(lcModel(), "Listing the recovery copies in " + folder_.string(),
                 Error::fromLibrary(ErrorDomain::fileSystem, error.value(), "Cannot list " + folder_.string(),
                                    error.message()));
        return;
    }
    const std::lock_guard lock(index_->mutex);
    for (const std::string& name : seen) {
        if (!index_->removed.contains(name)) index_->present.insert(name);
    }
    index_->removed.clear();
    index_->listed = true;
}

bool RecoveryCopies::listed() const {
    const std::lock_guard lock(index_->mutex);
    return index_->listed;
}

std::optional<bool> RecoveryCopies::known(const fs::path& projectFolder) const {
    const std::string name = fileFor(projectFolder).filename().string();
    const std::lock_guard lock(index_->mutex);
    if (!index_->listed) return std::nullopt;
    return index_->present.contains(name);
}

}  // namespace lumivid
