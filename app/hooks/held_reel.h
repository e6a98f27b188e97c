#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/common/error.h"
#include "core/common/folder_handle.h"
#include "core/model/project.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

// The reel folder a headless render holds open from before it reads the reel to its end, and
// what the render writes into it. The folder is followed by its identity: renamed or moved
// during the render, it still gets the movie meant for it and the record of that movie, and a
// folder put at its old name gets neither.
//
// The render writes nothing of the reel but its record of the movie: the movie's entry goes into
// project.json as the file is at that moment (whatever another program or the editor saved
// there meanwhile stays), and only into the file read at the start: a link put in its place is
// never followed.
class HeldReel {
public:
    // Holds `folder` from now on.
    explicit HeldReel(std::filesystem::path folder);

    const FolderHandle& handle() const { return held_; }

    // Notes what stands at the reel's project file once the reel is read: the record goes into
    // the file read, through the link that led there if one did, never through one put in its
    // place later.
    void noteRecordRead();

    // Where the render writes `output`: through the held folder when the output goes into the
    // reel's own folder (so it finishes there wherever the folder is by then), else `output`.
    std::filesystem::path writingPath(const std::filesystem::path& output) const;
    // The reel's movies as a render writing through writingPath() tells its own (MovieNames):
    // those in the reel's folder named through the held folder, with the one at `written`'s
    // default place, "rendered.mp4", whatever is there now.
    std::vector<RenderedMovie> ownMovies(const Project& reel) const;
    // The folder the render's movies are told by (MovieNames' reel folder): the held one.
    std::filesystem::path reelFolder() const { return held_.through(); }

    // A path written through the held folder as the user knows it: in the folder's place now
    // (its given name while it has not moved); any other path unchanged.
    std::filesystem::path shown(const std::filesystem::path& written) const;
    // `failure` with every path through the held folder shown as the user knows it.
    Error shown(Error failure) const;

    // Records the movie at `written` (a path writingPath() gave, or another) in the reel's file,
    // as the file holds it now; nothing else of the file changes.
    Status remember(const std::filesystem::path& written) const;

    // Why the record could not be written, as the result line says it (after "the reel could
    // not record it: "); the system's own words go to the log.
    std::string unrecordedReason(const Error& error) const;

private:
    // Paths through the held folder lead there (the folder is held and the system names it).
    bool routes() const;
    // Where the held folder is now as the user knows it: its given name while it is there.
    std::filesystem::path placeNow() const;

    std::filesystem::path given_;
    FolderHandle held_;
    // The link project.json was when the reel was read, or none for a file.
    std::optional<std::filesystem::path> linkRead_;
};

}  // namespace lumivid
