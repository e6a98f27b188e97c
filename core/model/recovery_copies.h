#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/error.h"
#include "core/model/project_settings.h"

namespace lumivid {

// Copies of reels' project files that could not be saved where they belong (the save as the
// editor let the reel go failed), kept in a folder of their own until the reel opens again and
// the user recovers or drops them. One copy a reel, named by a hash of the reel's folder, so any
// folder name, however long or strange, gives a short plain file name.
//
// Which reels have a copy is also kept in memory, so that opening a reel need not look at the
// disk to learn that it has none: the folder is listed once (list(), on a worker thread) and
// every write() and discard() made afterwards keeps the list true. Copies of this object share
// that list, and may be used on any thread; the application writes its copies through the one
// object it makes, so the list knows of every copy the process wrote.
class RecoveryCopies {
public:
    struct Copy {
        std::string bytes;  // the project file as the failed save would have written it
        std::chrono::system_clock::time_point written;
    };
    struct Edits {
        ProjectSettings settings;
        std::chrono::system_clock::time_point written;
    };

    explicit RecoveryCopies(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return folder_; }
    // The file that holds the copy for the reel in `projectFolder`.
    std::filesystem::path fileFor(const std::filesystem::path& projectFolder) const;

    // Replaces the reel's copy, atomically; the folder is made (readable by the user alone) when
    // it is missing.
    Status write(const std::filesystem::path& projectFolder, std::string_view bytes) const;
    // The reel's copy as it was written, if there is one that can be read.
    std::optional<Copy> find(const std::filesystem::path& projectFolder) const;
    // The settings in the reel's copy. A copy that does not read as a project file is of no use
    // to anyone: it is removed, with a line in the log.
    std::optional<Edits> edits(const std::filesystem::path& projectFolder) const;
    // Removes the reel's copy; nothing happens when there is none.
    void discard(const std::filesystem::path& projectFolder) const;

    // Lists the folder for known(). It waits on the file system, so it belongs on a worker
    // thread; once the folder was listed, later calls return at once. A folder that cannot be
    // listed (other than a missing one, which holds no copy) is tried again at the next call.
    void list() const;
    // Whether the reel in `projectFolder` has a copy, from the list in memory; none until list()
    // has listed the folder. It reads no file, only resolves the folder's path as fileFor() does.
    std::optional<bool> known(const std::filesystem::path& projectFolder) const;
    // Whether list() has listed the folder.
    bool listed() const;

private:
    struct Index;

    std::filesystem::path folder_;
    std::shared_ptr<Index> index_;
};

}  // namespace lumivid
