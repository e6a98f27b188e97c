#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/common/error.h"

namespace lumivid {

class Project;

// Which file a render of a reel may write. Reels are named by the minute, so two reels often
// share a name and ask for the same movie: a render must not replace a movie another reel
// made (or one the user put there), while rendering a reel again replaces its own.
class MovieNames {
public:
    MovieNames() = delete;

    // Whether a file is there (or about to be, being written by another render).
    using Taken = std::function<bool(const std::filesystem::path&)>;

    // `wanted` when nothing is there or `ownMovies` holds it; otherwise the first of
    // "name 2.ext", "name 3.ext", … that is free or one of `ownMovies`. The numbered name keeps
    // within the file-name limit of `maxNameBytes`, shortening the name before the number.
    static std::filesystem::path unclaimed(const std::filesystem::path& wanted,
                                           const std::vector<std::string>& ownMovies, const Taken& taken,
                                           std::size_t maxNameBytes = 255);

    // Adds `movie` to a reel's list of its movies (once; the newest last). The list keeps the
    // newest `kRemembered`, enough for every preset and a few names of the user's own.
    static void remember(std::vector<std::string>& ownMovies, const std::filesystem::path& movie);
    static constexpr std::size_t kRemembered = 64;

    // Adds `movie` to the movies of the reel as its project file on disk has them, for a render
    // that no open editor remembers: only that list changes, every other key of the file stays
    // as it is, and the file is replaced atomically. A file that does not read as a reel's is
    // left alone (and the call fails). Touches the disk: off the main thread.
    static Status rememberInReel(const Project& reel, const std::filesystem::path& movie);

    // `movie` is one of `ownMovies`, however the path is spelled.
    static bool isOwn(const std::vector<std::string>& ownMovies, const std::filesystem::path& movie);

    // A file is there: what `Taken` asks of the disk.
    static bool exists(const std::filesystem::path& file);
};

}  // namespace lumivid
