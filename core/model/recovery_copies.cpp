#include "core/model/recovery_copies.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

RecoveryCopies::RecoveryCopies(fs::path folder) : folder_(std::move(folder)) {}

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
    return writeFileAtomically(fileFor(projectFolder), bytes);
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
}

}  // namespace lumivid
