#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/common/error.h"

namespace lumivid {

// A folder held by its identity rather than its name: a reel's folder renamed or moved in a file
// manager while the reel is open is found again under its new name, so what the editor writes
// follows it instead of failing at the old path (or, worse, landing in a new folder of that
// name).
//
// The folder is held open (a path-only descriptor, which reads nothing and keeps no lock) for
// the handle's life. Its place is asked of the kernel, which keeps each open folder's path up to
// date across renames and moves within its file system. Safe to share between threads.
class FolderHandle {
public:
    // Holds `folder` when it can be opened; otherwise the handle follows nothing and always
    // answers `folder` itself.
    explicit FolderHandle(std::filesystem::path folder);
    ~FolderHandle();
    FolderHandle(const FolderHandle&) = delete;
    FolderHandle& operator=(const FolderHandle&) = delete;

    // Where the folder is now. None when it is gone: deleted, or moved to another disk (which
    // is a copy and a delete, so the folder held is the deleted one). The folder it was opened
    // with when it cannot be held or asked (no /proc), as if it never moved.
    std::optional<std::filesystem::path> place() const;

    bool holds() const { return fd_ >= 0; }

    // The folder now at `folder` is the one held (by identity, however the path is spelled).
    bool isAt(const std::filesystem::path& folder) const;

    // A path that leads into the held folder wherever it is now (the kernel's name of the open
    // descriptor, /proc/self/fd/N): a file opened, made or renamed through it lands in this very
    // folder, renamed or moved meanwhile, and never in another put at its old name. Meant for
    // the system calls, not for the user's eyes. The folder it was opened with when it is not
    // held or the system offers no such name (no /proc).
    const std::filesystem::path& through() const { return through_; }

    // Replaces the file `name` of the held folder atomically (writeFileAtomicallyAt): a folder
    // renamed or moved gets it where it is now, and a folder put at its old name is never
    // written. Fails with ENOENT when the folder is gone or could not be held.
    Status replaceFile(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path opened_;
    std::filesystem::path through_;
    int fd_ = -1;
};

}  // namespace lumivid
