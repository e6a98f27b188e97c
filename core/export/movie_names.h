#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/common/atomic_file.h"
#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

// Which file a render of a reel may write. Reels are named by the minute, so two reels often
// share a name and ask for the same movie: a render must not replace a movie another reel
// made (or one the user put there), while rendering a reel again replaces its own.
//
// A movie counts as the reel's own only while it is still the very file a render of this reel
// wrote, from this very folder (see RenderedMovie): a copy of the reel's folder lists the same
// paths, and a record can name any file, yet neither may replace what it did not write.
class MovieNames {
public:
    MovieNames() = delete;

    // Whether a file is there (or about to be, being written by another render).
    using Taken = std::function<bool(const std::filesystem::path&)>;

    // `wanted` when nothing is there or it is one of `ownMovies` (isOwn); otherwise the first of
    // "name 2.ext", "name 3.ext", … that is free or one of `ownMovies`. The numbered name keeps
    // within the file-name limit of `maxNameBytes`, shortening the name before the number. Looks
    // at the disk for a name one of `ownMovies` lists.
    static std::filesystem::path unclaimed(const std::filesystem::path& wanted,
                                           const std::vector<RenderedMovie>& ownMovies,
                                           const std::filesystem::path& reelFolder, const Taken& taken,
                                           std::size_t maxNameBytes = 255);

    // Puts a finished movie (pending beside `wanted`) in place under the name unclaimed() gives
    // at this very moment: a name is taken in one step that never replaces a file, so one taken
    // since the render began (by another render that finished first, or by the user) sends the
    // movie on to the next free number. One of `ownMovies` is replaced, but only while it is
    // still the very file the reel wrote, looked at right before the rename. Gives the name the
    // movie got. Fails when the names run out (kMostNumbers) or the file system refuses; the
    // movie is then still pending, for its owner to drop. Messages name `wanted`, never the
    // hidden file.
    static Result<std::filesystem::path> place(PendingFile& movie, const std::filesystem::path& wanted,
                                               const std::vector<RenderedMovie>& ownMovies,
                                               const std::filesystem::path& reelFolder,
                                               const CommitSteps& steps = CommitSteps::system(),
                                               std::size_t maxNameBytes = 255);
    // The numbers place() tries beside a taken name, "name 2.ext" up to this one.
    static constexpr int kMostNumbers = 9999;

    // `movie` as the reel in `reelFolder` lists it once a render has put it in place: its full
    // path and what the disk says of it and of the folder. Without the file or the folder, the
    // path alone, which never counts as the reel's own. Looks at the disk (stat only).
    static RenderedMovie record(const std::filesystem::path& movie, const std::filesystem::path& reelFolder);

    // Adds `movie` to a reel's list of its movies, in the place of an entry of the same path
    // (once; the newest last), unless its path is not UTF-8, which the reel's file cannot hold.
    // The list keeps the newest `kRemembered`, enough for every preset and a few names of the
    // user's own.
    static void remember(std::vector<RenderedMovie>& ownMovies, RenderedMovie movie);
    static constexpr std::size_t kRemembered = 64;

    // Adds `movie` to the movies of the reel as its project file on disk has them at this very
    // moment, for a render that no open editor remembers: only that list changes, every other
    // key of the file stays as whoever wrote it last left it, and the file is replaced only while
    // it still holds what was read (Project::changeFile). A file that does not read as a reel's
    // is left alone (and the call fails). Touches the disk: off the main thread.
    static Status rememberInReel(const Project& reel, const RenderedMovie& movie);
    // The same for the project file `infoFile`, reached as the caller needs (through the folder
    // a render holds, say), written as `how` says.
    static Status rememberInFile(const std::filesystem::path& infoFile, const RenderedMovie& movie,
                                 const Project::FileChange& how = {});

    // `movie` is one of `ownMovies`, however the path is spelled, and still the file a render of
    // the reel now in `reelFolder` wrote. Looks at the disk (stat only) when an entry names it.
    static bool isOwn(const std::vector<RenderedMovie>& ownMovies, const std::filesystem::path& reelFolder,
                      const std::filesystem::path& movie);

    // A file is there: what `Taken` asks of the disk.
    static bool exists(const std::filesystem::path& file);
};

}  // namespace lumivid
