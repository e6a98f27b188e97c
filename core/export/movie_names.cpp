#include "core/export/movie_names.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"
#include "core/model/project.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// A path as two spellings of one place compare: absolute, without "." and "..".
fs::path plainPlace(const fs::path& file) {
    std::error_code ignored;
    const fs::path absolute = fs::absolute(file, ignored);
    return (absolute.empty() ? file : absolute).lexically_normal();
}

// The first bytes of `text` that fit in `maxBytes` and end after a whole UTF-8 character.
std::string cutUtf8(const std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    std::size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character they belong to.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// `wanted` for number 1, else "stem N.ext", shortened before the number to keep within
// `maxNameBytes`.
fs::path numberedName(const fs::path& wanted, int number, std::size_t maxNameBytes) {
    if (number <= 1) return wanted;
    const std::string suffix = " " + std::to_string(number) + wanted.extension().string();
    const std::size_t room = maxNameBytes > suffix.size() ? maxNameBytes - suffix.size() : 0;
    return wanted.parent_path() / (cutUtf8(wanted.stem().string(), room) + suffix);
}

// The movie itself, not what a link at its name leads to: a link put there later is another
// file. The reel's folder is the folder, however it is reached.
std::optional<RenderedMovie::Identity> identityOf(const fs::path& movie, const fs::path& reelFolder) {
    struct stat file {};
    struct stat folder {};
    if (::lstat(movie.c_str(), &file) != 0 || ::stat(reelFolder.c_str(), &folder) != 0) return std::nullopt;
    RenderedMovie::Identity identity;
    identity.device = static_cast<std::uint64_t>(file.st_dev);
    identity.inode = static_cast<std::uint64_t>(file.st_ino);
    identity.sizeBytes = static_cast<std::uint64_t>(file.st_size);
    identity.modifiedNs = static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1'000'000'000 + file.st_mtim.tv_nsec;
    identity.reelDevice = static_cast<std::uint64_t>(folder.st_dev);
    identity.reelInode = static_cast<std::uint64_t>(folder.st_ino);
    return identity;
}

}  // namespace

bool MovieNames::exists(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(file, ignored));
}

bool MovieNames::isOwn(const std::vector<RenderedMovie>& ownMovies, const fs::path& reelFolder, const fs::path& movie) {
    const fs::path place = plainPlace(movie);
    const auto names = [&](const RenderedMovie& own) { return own.identity && plainPlace(own.path) == place; };
    // A path alone proves nothing, so the disk is asked only when an entry could say yes.
    if (std::none_of(ownMovies.begin(), ownMovies.end(), names)) return false;
    const auto now = identityOf(place, reelFolder);
    return now && std::any_of(ownMovies.begin(), ownMovies.end(),
                              [&](const RenderedMovie& own) { return names(own) && *own.identity == *now; });
}

fs::path MovieNames::unclaimed(const fs::path& wanted, const std::vector<RenderedMovie>& ownMovies,
                               const fs::path& reelFolder, const Taken& taken, std::size_t maxNameBytes) {
    const auto free = [&](const fs::path& file) { return !taken(file) || isOwn(ownMovies, reelFolder, file); };
    for (int number = 1;; ++number) {
        const fs::path numbered = numberedName(wanted, number, maxNameBytes);
        if (free(numbered)) return numbered;
    }
}

Result<fs::path> MovieNames::place(PendingFile& movie, const fs::path& wanted, const std::vector<RenderedMovie>& ownMovies,
                                   const fs::path& reelFolder, const CommitSteps& steps, std::size_t maxNameBytes) {
    // The data is flushed at the first try; the tries after it only look for a name.
    CommitSteps flushed = steps;
    flushed.flushFile = [](const fs::path&) { return 0; };
    for (int number = 1; number <= kMostNumbers; ++number) {
        const fs::path name = numberedName(wanted, number, maxNameBytes);
        // Asked now, not when the render began: a movie of the reel's changed or replaced since
        // is no longer its own, and goes beside like anyone's.
        const bool own = isOwn(ownMovies, reelFolder, name);
        const Status placed =
            movie.commitAs(name, own ? PendingFile::IfTaken::replace : PendingFile::IfTaken::refuse,
                           number == 1 ? steps : flushed);
        if (placed) return name;
        const Error& error = placed.error();
        const bool taken = !own && error.domain == ErrorDomain::fileSystem && error.code == EEXIST;
        if (!taken) {
            // The system's reason stays; the hidden file's name, which nobody asked for, goes.
            const int code = error.domain == ErrorDomain::fileSystem ? error.code : EIO;
            return Error::fromLibrary(ErrorDomain::fileSystem, code,
                                      "Cannot put the movie at " + name.string() + ": " + std::strerror(code),
                                      error.describe());
        }
    }
    return Error::fromLibrary(ErrorDomain::fileSystem, EEXIST,
                              "Cannot find a free name beside " + wanted.string() + ": every number up to " +
                                  std::to_string(kMostNumbers) + " is taken",
                              std::strerror(EEXIST));
}

RenderedMovie MovieNames::record(const fs::path& movie, const fs::path& reelFolder) {
    const fs::path place = plainPlace(movie);
    return RenderedMovie{place.string(), identityOf(place, reelFolder)};
}

void MovieNames::remember(std::vector<RenderedMovie>& ownMovies, RenderedMovie movie) {
    // A path that is not UTF-8 (a folder named with other bytes) has no JSON form: listed, it
    // would keep the reel's file from being saved at all, its look and name with it. Such a
    // movie is only not known as the reel's own, and the next render goes beside it.
    if (!writeJson(nlohmann::json(movie.path), JsonLayout::compact)) return;
    const fs::path place = plainPlace(movie.path);
    std::erase_if(ownMovies, [&](const RenderedMovie& own) { return plainPlace(own.path) == place; });
    movie.path = place.string();
    ownMovies.push_back(std::move(movie));
    if (ownMovies.size() > kRemembered) {
        ownMovies.erase(ownMovies.begin(), ownMovies.end() - static_cast<std::ptrdiff_t>(kRemembered));
    }
}

Status MovieNames::rememberInReel(const Project& reel, const RenderedMovie& movie) {
    return rememberInFile(reel.infoURL(), movie);
}

Status MovieNames::rememberInFile(const fs::path& infoFile, const RenderedMovie& movie, const Project::FileChange& how) {
    return Project::changeFile(infoFile, [&movie](nlohmann::json& record, const ProjectInfo& info) {
        // The list as the reel reads it; the record keeps its other keys as they were.
        std::vector<RenderedMovie> movies = info.renderedMovies;
        remember(movies, movie);
        if (movies != info.renderedMovies) record["renderedMovies"] = movies;
    }, how);
}

}  // namespace lumivid
