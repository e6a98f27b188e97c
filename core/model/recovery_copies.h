#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/project_info.h"
#include "core/model/project_settings.h"

namespace lumivid {

// Copies of reels' project files that could not be saved where they belong (the save as the
// editor let the reel go failed), kept until the reel opens again and the user recovers or
// drops them.
//
// A copy belongs to its reel by the recording's own facts kept in its record (the second it was
// made, its length and its picture size), which no rename, edit or move of the reel changes: a
// renamed reel keeps its copy, and another reel later put at the same path is not offered it.
// The copy's file is named by a hash of those facts, so the name stays short and plain.
//
// A copy goes to the first place that takes it: each of the folders given, in order (the cache
// folder, then the user's runtime folder, which is memory and takes a copy when the disk is
// full), then, when allowed, a hidden file beside the reel's own. Reading looks in every place
// and takes the newest copy that is the reel's; discarding clears every place.
//
// Which reels have a copy is also kept in memory, so that opening a reel need not look at the
// disk to learn that it has none: the folders are listed once (list(), on a worker thread), the
// library's scans tell which reels hold a copy beside them (findBeside()), and every write() and
// discard() made afterwards keeps the list true. Copies of this object share that list, and may
// be used on any thread; the application writes its copies through the one object it makes, so
// the list knows of every copy the process wrote.
class RecoveryCopies {
public:
    // Larger than a project file may be: the edits of a reel grown past that limit are refused
    // by its save and kept here, and must still read back, so the editor reopens with them and
    // the user can make the reel smaller. The copies are Lumivid's own files in folders of the
    // user's alone.
    static constexpr std::uintmax_t kReadLimitBytes = 64ull * 1024 * 1024;

    struct Copy {
        std::string bytes;  // the project file as the failed save would have written it
        std::chrono::system_clock::time_point written;
        std::filesystem::path file;
    };
    // Why a copy was kept: its save failed, or another program changed the reel's file while
    // the edits waited for the user to choose between them, and the editor closed unanswered.
    enum class Cause { saveFailed, outsideChange };
    struct Edits {
        ProjectSettings settings;
        std::chrono::system_clock::time_point written;
        Cause cause = Cause::saveFailed;
    };
    // A place that did not take a copy, and why.
    struct Failure {
        std::filesystem::path place;
        Error why;
    };
    // Where a copy went, and the places tried before it that did not take it.
    struct Kept {
        std::filesystem::path file;
        std::vector<Failure> passedOver;
        // Only memory holds it (the runtime folder): a logout or a restart clears it.
        bool untilLogout = false;
    };
    enum class Beside { never, allowed };

    // The copies go to `folders`, tried in order, then beside the reel when `beside` allows it.
    // `untilLogout`: those of the folders that the system clears at logout (memory).
    RecoveryCopies(std::vector<std::filesystem::path> folders, Beside beside,
                   std::vector<std::filesystem::path> untilLogout = {});
    // The user's places: `cacheFolder`, then the runtime folder (runtimeFolder()), then beside
    // the reel.
    static RecoveryCopies forUser(const std::filesystem::path& cacheFolder);
    // XDG_RUNTIME_DIR's "lumivid-recovery"; none when the variable is unset or not a full path.
    static std::optional<std::filesystem::path> runtimeFolder();

    const std::vector<std::filesystem::path>& folders() const { return folders_; }
    // The file the reel's copy has in the first folder, where it goes while that folder takes it
    // (beside the reel when no folder was given).
    std::filesystem::path fileFor(const Project& reel) const;
    // The hidden file that holds a copy kept beside the reel in `reelFolder`.
    static std::filesystem::path besideFile(const std::filesystem::path& reelFolder);

    // Replaces the reel's copy, atomically, in the first place that takes it. A folder is made
    // (readable by the user alone) when it is missing, and is used only when it is a folder of
    // the user's, not a link. When no place takes the copy, the error says why in the user's
    // words for the most telling failure (notKept()), and its cause names every place's failure.
    Result<Kept> write(const Project& reel, std::string_view bytes) const;
    // The reel's newest copy, as it was written, among those that read as this reel's record.
    std::optional<Copy> find(const Project& reel) const;
    // The settings in the reel's newest copy. A copy that does not read as a project file is of
    // no use to anyone: it is removed, with a line in the log. One that reads as another reel's
    // record is left alone, and offers nothing.
    std::optional<Edits> edits(const Project& reel) const;
    // Marks a record about to be kept as a copy with `cause`, which edits() gives back; the mark
    // is one of the record's top-level keys this version leaves to others, so a copy still
    // reads as the reel's project file.
    static void markCause(ProjectInfo& info, Cause cause);
    // Removes the reel's copy from every place; nothing happens where there is none.
    void discard(const Project& reel) const;

    // The name that tells a reel's copies from others' (see the class comment): reels whose
    // records give the same name share their copies.
    static std::string identityOf(const ProjectInfo& info);
    // A reel's project file was rebuilt from its movie (`rebuilt`, with a new identity): the
    // copies kept for that recording under its old identity would never be offered. The newest
    // copy whose recording has the movie's length and picture size, and that belongs to no reel
    // listed now (`listed`: their identityOf()), becomes `rebuilt`'s own copy, offered at its next
    // open. Where it went, or none when there was none to take (or it could not be written).
    // It reads the copies' folders, so it belongs on a worker thread.
    std::optional<std::filesystem::path> adopt(const Project& rebuilt, const std::set<std::string>& listed) const;

    // Lists the folders for known(). It waits on the file system, so it belongs on a worker
    // thread; once the folders were listed, later calls return at once. A folder that cannot be
    // listed (other than a missing one, which holds no copy) is tried again at the next call.
    void list() const;
    // Notes which of `reels` hold a copy beside them, for known(). It looks at each reel's
    // folder, so it belongs on a worker thread; the library calls it as it scans.
    void findBeside(const std::vector<Project>& reels) const;
    // Whether the reel has a copy, from the list in memory; none until list() has listed the
    // folders. It touches no file.
    std::optional<bool> known(const Project& reel) const;
    // Whether list() has listed the folders.
    bool listed() const;

    // The failure of a write no place took, as the user is told of it: a full disk anywhere says
    // so, then a place that may not be written (read-only); otherwise the first failure.
    static Error notKept(const std::vector<Failure>& failures);

private:
    struct Index;
    struct Found;

    std::vector<std::filesystem::path> placesFor(const Project& reel) const;
    std::vector<Found> candidates(const Project& reel) const;
    std::optional<Found> newest(const Project& reel, bool dropUseless) const;

    std::vector<std::filesystem::path> folders_;
    std::vector<std::filesystem::path> untilLogout_;
    Beside beside_ = Beside::never;
    std::shared_ptr<Index> index_;
};

}  // namespace lumivid
