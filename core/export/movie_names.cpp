#include "core/export/movie_names.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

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
    return Project::changeFile(reel.infoURL(), [&movie](nlohmann::json& record, const ProjectInfo& info) {
        // The list as the reel reads it; the record keeps its other keys as they were.
        std::vector<std::string> movies = info.renderedMovies;
        remember(movies, movie);
        if (movies != info.renderedMovies) record["renderedMovies"] = movies;
    });
}

}  // namespace lumivid
