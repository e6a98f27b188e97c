#include "core/export/movie_names.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/json_helpers.h"
#include "core/model/project.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// As large as a project file may be.
constexpr std::uintmax_t kProjectFileBytes = 16ull * 1024 * 1024;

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

}  // namespace

bool MovieNames::exists(const fs::path& file) {
    std::error_code ignored;
    return fs::exists(fs::symlink_status(file, ignored));
}

bool MovieNames::isOwn(const std::vector<std::string>& ownMovies, const fs::path& movie) {
    const fs::path place = plainPlace(movie);
    return std::any_of(ownMovies.begin(), ownMovies.end(),
                       [&](const std::string& own) { return plainPlace(own) == place; });
}

fs::path MovieNames::unclaimed(const fs::path& wanted, const std::vector<std::string>& ownMovies, const Taken& taken,
                               std::size_t maxNameBytes) {
    const auto free = [&](const fs::path& file) { return isOwn(ownMovies, file) || !taken(file); };
    if (free(wanted)) return wanted;
    const std::string stem = wanted.stem().string();
    const std::string extension = wanted.extension().string();
    for (int number = 2;; ++number) {
        const std::string suffix = " " + std::to_string(number) + extension;
        const std::size_t room = maxNameBytes > suffix.size() ? maxNameBytes - suffix.size() : 0;
        const fs::path numbered = wanted.parent_path() / (cutUtf8(stem, room) + suffix);
        if (free(numbered)) return numbered;
    }
}

void MovieNames::remember(std::vector<std::string>& ownMovies, const fs::path& movie) {
    const fs::path place = plainPlace(movie);
    std::erase_if(ownMovies, [&](const std::string& own) { return plainPlace(own) == place; });
    ownMovies.push_back(place.string());
    if (ownMovies.size() > kRemembered) {
        ownMovies.erase(ownMovies.begin(), ownMovies.end() - static_cast<std::ptrdiff_t>(kRemembered));
    }
}

Status MovieNames::rememberInReel(const Project& reel, const fs::path& movie) {
    const fs::path file = reel.infoURL();
    const auto bytes = readWholeFile(file, kProjectFileBytes);
    if (!bytes) return bytes.error();
    auto record = parseJson(*bytes);
    if (!record) return Error{ErrorDomain::lumivid, "The project file is not valid JSON.", record.error().cause};
    // Read as a whole reel first: its list as the reel reads it, and nothing written into a
    // file that is no reel's.
    auto info = ProjectInfo::fromJson(*record);
    if (!info) return info.error();
    std::vector<std::string> movies = info->renderedMovies;
    remember(movies, movie);
    if (movies == info->renderedMovies) return success();
    // The record as read, not as this version would write it: keys it does not know and values
    // it would read another way stay byte for byte.
    (*record)["renderedMovies"] = movies;
    const auto written = writeJson(*record, JsonLayout::pretty);
    if (!written) return written.error();
    return writeFileAtomically(file, *written);
}

}  // namespace lumivid
