#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/error.h"

namespace lumivid {

// Puts `from` at `to` in one step unless something (a file, a link, a folder) is at `to`: gives
// 0, or EEXIST with both left as they were, or the errno of another failure. The kernel's
// no-replace rename where the file system has it, else linkWithoutReplacing.
int moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
// The same for file systems without the no-replace rename (NFS, some FUSE): a hard link made at
// `to`, which fails when the name is taken however late, then `from` removed. Where there are
// no hard links either (FAT), the name is looked at right before a plain rename, the best such
// a file system allows.
int linkWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The system calls a commit makes, in the order it makes them. Each gives 0 or the errno of its
// failure. A test hands in its own to see the order or to fail one step, as a full disk or a
// power cut between two steps would.
struct CommitSteps {
    // Puts the file's data on the disk.
    std::function<int(const std::filesystem::path& file)> flushFile;
    // Puts `from` in the place of `to` in one step.
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> rename;
    // Puts the folder's entries (the rename) on the disk.
    std::function<int(const std::filesystem::path& folder)> flushFolder;
    // Puts `from` at `to` only while nothing is there (EEXIST otherwise), for commitAs.
    std::function<int(const std::filesystem::path& from, const std::filesystem::path& to)> renameWithoutReplacing =
        moveWithoutReplacing;

    // The real calls.
    static const CommitSteps& system();
};

// A complete new file written beside the file it will replace. It is created under a hidden
// unique name in the target's folder (so the final rename never crosses file systems), filled
// and flushed to disk before anyone can see it under the target's name. Dropping it before
// commit() removes it, so a failure never leaves a stray temporary behind.
//
// The hidden name is short and independent of the target's (".lumivid-<pid>-<8 hex>" and the
// extension), so any target name the file system accepts works. While the file is pending its
// writer holds a lock on it; a temporary of ours left by a process that was killed outright
// (its pid gone, its lock free) is removed by the next PendingFile made in that folder.
class PendingFile {
public:
    static Result<PendingFile> create(const std::filesystem::path& target, std::string_view bytes);
    // Like create, for a file of the user's that is being saved again: a link at `target` stays a
    // link and the file it leads to is the one replaced (the temporary goes beside that file, a
    // link whose file is gone makes it anew), and the replaced file keeps its permission bits and,
    // where the system lets us, its group. The temporary never has wider permissions than that.
    static Result<PendingFile> replace(const std::filesystem::path& target, std::string_view bytes);
    // An empty temporary for a writer that fills it itself (a movie or GIF encoder), named with
    // `extension` since such writers pick their format by it. Encoders do not flush what they
    // wrote; commit() does.
    static Result<PendingFile> reserve(const std::filesystem::path& target, std::string_view extension);

    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&& other) noexcept;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile();

    const std::filesystem::path& path() const { return path_; }
    const std::filesystem::path& target() const { return target_; }

    // Flushes the file's data, renames it over the target in one step and flushes the folder.
    // The data goes first: a rename that reached the disk before the data would leave, after a
    // power cut, an empty or partial file under the target's name. On failure the target is as
    // it was and the temporary is still owned (removed on destruction).
    Status commit(const CommitSteps& steps = CommitSteps::system());
    // Removes the temporary now.
    void discard();

    // What commitAs does with a file already at its name.
    enum class IfTaken { replace, refuse };
    // Like commit(), but at `name`, a file in the target's folder. With IfTaken::refuse the file
    // takes the name only while nothing is there, in one step: a name taken, however late,
    // fails with EEXIST and leaves the file pending, for the caller to try another. target() is
    // `name` once the file is there.
    Status commitAs(const std::filesystem::path& name, IfTaken ifTaken,
                    const CommitSteps& steps = CommitSteps::system());

private:
    PendingFile(std::filesystem::path path, std::filesystem::path target, int lockFd);
    // Creates the hidden, uniquely named file beside `target`; the descriptor is left open in
    // `fd` for the caller to fill.
    static Result<PendingFile> open(const std::filesystem::path& target, std::string_view extension, int& fd,
                                    unsigned mode = 0666);

    void releaseLock();

    std::filesystem::path path_;
    std::filesystem::path target_;
    int lockFd_ = -1;  // the open temporary, locked while it is pending
};

// True when `name` is one of PendingFile's temporary names.
bool isPendingFileName(std::string_view name);

// Removes the temporaries of ours in `folder` whose writer is gone: the pid in the name names
// no process and nobody holds the file's lock. Another running writer's file is never touched,
// nor anything not named like ours or not owned by this user. Gives how many were removed.
int removeStalePendingFiles(const std::filesystem::path& folder);

// Replaces `target` with `bytes` so that a reader sees either the old file or the new one,
// never a part; on any failure the old file stays byte for byte and no temporary remains. As
// PendingFile::replace says, a link is written through and the file keeps its permissions.
Status writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

// writeFileAtomically for the file `name` of the folder open as `folder` (a descriptor of the
// folder itself, O_PATH will do): the temporary, the rename and the flushes go through the
// descriptor, never the folder's path, so a folder renamed meanwhile still gets the file and
// another put at its old name never does. A folder deleted meanwhile fails with ENOENT. A link
// at `name` is written through, as writeFileAtomically does, starting from the held folder.
Status writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes);

// Flushes a folder's entries (a rename inside it) to disk.
Status syncFolder(const std::filesystem::path& folder);

// Files the engine reads whole are small; the limit keeps a stray huge file (or a device named
// like one of ours) from exhausting memory.
inline constexpr std::uintmax_t kDefaultReadLimitBytes = 256ull * 1024 * 1024;

// Whether a symbolic link at the file's own name is followed, or refused (ELOOP): a file that
// must be the one in its folder, never another reached through a link put in its place.
enum class FinalLink { follow, refuse };

// The whole content of a regular file. Fails when it is missing, unreadable, not a regular file
// or larger than `maxBytes`.
Result<std::string> readWholeFile(const std::filesystem::path& path, std::uintmax_t maxBytes = kDefaultReadLimitBytes,
                                  FinalLink link = FinalLink::follow);

// A regular file read a piece at a time, for files too large to hold whole. It opens and refuses
// exactly as readWholeFile does (a FIFO never makes it wait; a file over `maxBytes`, or one that
// grows past it while being read, is refused).
class FileChunks {
public:
    static constexpr std::size_t kDefaultChunkBytes = 64 * 1024;

    static Result<FileChunks> open(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                   std::size_t chunkBytes = kDefaultChunkBytes, FinalLink link = FinalLink::follow);
    FileChunks(FileChunks&& other) noexcept;
    FileChunks& operator=(FileChunks&& other) noexcept;
    FileChunks(const FileChunks&) = delete;
    FileChunks& operator=(const FileChunks&) = delete;
    ~FileChunks();

    // The size the file had when it was opened.
    std::uintmax_t size() const { return size_; }
    // The next piece, valid until the next call; empty at the end of the file.
    Result<std::string_view> next();

private:
    FileChunks(int fd, std::filesystem::path path, std::uintmax_t maxBytes, std::uintmax_t size,
               std::size_t chunkBytes);

    int fd_ = -1;
    std::filesystem::path path_;
    std::uintmax_t maxBytes_ = 0;
    std::uintmax_t size_ = 0;
    std::uintmax_t read_ = 0;
    std::string buffer_;
};

}  // namespace lumivid
