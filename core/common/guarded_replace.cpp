#include "core/common/guarded_replace.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/common/atomic_file.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

using Expected = std::function<bool(std::string_view current)>;

// Another program's rename over the file, its delete, or a file it made where there was none
// makes us look at the file again; one that keeps doing it is busy with the file.
constexpr int kLooksAtTheFile = 4;

constexpr std::size_t kGuardedReadChunk = 64 * 1024;

Error guardedFileError(const std::string& what, const fs::path& path, int errorNumber) {
    return Error::fromLibrary(ErrorDomain::fileSystem, errorNumber,
                              what + " " + path.string() + ": " + std::strerror(errorNumber),
                              std::strerror(errorNumber));
}

GuardedReplace busyFile() { return GuardedReplace{GuardedReplace::Kind::busy, std::nullopt}; }

// One look at the file: its answer, or that the file was swapped, deleted or made by another
// program meanwhile and needs another look. (A plain struct: GCC 12 warns wrongly about an
// optional of GuardedReplace.)
struct Look {
    bool again = false;
    GuardedReplace answer;
};
Look answered(GuardedReplace answer) { return Look{false, std::move(answer)}; }
Look lookAgain() { return Look{true, {}}; }

// Network file systems whose clients answer every lease the server has not handed them with
// EAGAIN (NFS 4 without a delegation, SMB without an oplock): there EAGAIN says nothing about
// writers, and a writer on another machine never shows in a lease anyway.
bool leasesOnlyByDelegation(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    const auto type = static_cast<std::uint32_t>(info.f_type);
    constexpr std::uint32_t kNfs = 0x6969, kCifs = 0xFF534D42, kSmb2 = 0xFE534D42;
    return type == kNfs || type == kCifs || type == kSmb2;
}

enum class LeaseAnswer { held, othersWriting, unavailable };

// A read lease makes the kernel stop any other open of the file for writing (and any truncate)
// until we let go, and tell us of it: such a program is writing, or about to write, the file.
LeaseAnswer takeReadLease(int fd) {
    // The kernel tells the lease holder of a break with SIGIO, whose default action ends the
    // process, and installing a handler is not for a library to do. SIGURG's default action is
    // to be ignored and it means nothing here (it is about sockets' out-of-band data, which
    // Lumivid does not use), so the notice is dropped unseen and the break is read back with
    // F_GETLEASE instead. With a standard signal the kernel never falls back to SIGIO (it does
    // when a real-time one cannot be queued).
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return LeaseAnswer::unavailable;
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return LeaseAnswer::held;
    const int refused = errno;
    // EAGAIN: someone has the file open for writing just now.
    if (refused == EAGAIN && !leasesOnlyByDelegation(fd)) return LeaseAnswer::othersWriting;
    // EACCES: the file is not ours (another user's file in a shared folder). EINVAL, ENOLCK: a
    // file system without leases (FUSE, NFS 3), or leases turned off (fs.leases-enable). The
    // replace still goes by the exchange and the check of the file's identity and bytes.
    return LeaseAnswer::unavailable;
}

// The file at the target, open read-only, and the read lease on it while one is held.
class HeldFile {
public:
    explicit HeldFile(int fd) : fd_(fd) {}
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    ~HeldFile() {
        if (fd_ < 0) return;
        // Closing drops the lease too; said outright, as a waiting writer goes on from here.
        if (leased_) (void)::fcntl(fd_, F_SETLEASE, F_UNLCK);
        ::close(fd_);
    }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }
    bool leased() const { return leased_; }
    void markLeased() { leased_ = true; }

    // Whether a program has opened the file for writing (or truncated it) since the lease was
    // taken. It waits in the kernel until we let go; F_GETLEASE then gives the type the lease is
    // being broken to.
    //
    // Asking for the lease again tells a little more: the kernel counts a writer in from the
    // moment its open reaches the file, a step before the open breaks the lease, and refuses
    // (EAGAIN) while the count is not zero; on our own lease the request changes nothing.
    bool writerComing() const {
        return leased_ && (::fcntl(fd_, F_GETLEASE) != F_RDLCK || ::fcntl(fd_, F_SETLEASE, F_RDLCK) != 0);
    }

    // Whether `path` names the held file: nobody renamed another file there or deleted it.
    bool isAt(const fs::path& path) const {
        struct stat held {};
        struct stat there {};
        return ::fstat(fd_, &held) == 0 && ::lstat(path.c_str(), &there) == 0 && held.st_dev == there.st_dev &&
               held.st_ino == there.st_ino;
    }

private:
    int fd_ = -1;
    bool leased_ = false;
};

// The held file's whole content, through its descriptor, from the start.
Result<std::string> readHeldFile(int fd, const fs::path& path, std::uintmax_t maxBytes) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return guardedFileError("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) return guardedFileError("Not a file:", path, EINVAL);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return guardedFileError("Too large:", path, EFBIG);
    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    std::string chunk(kGuardedReadChunk, '\0');
    for (off_t offset = 0;;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), offset);
        if (got < 0) {
            if (errno == EINTR) continue;
            return guardedFileError("Cannot read", path, errno);
        }
        if (got == 0) return content;
        content.append(chunk.data(), static_cast<std::size_t>(got));
        offset += got;
        // The file may grow while we read it; the limit holds all the same.
        if (content.size() > maxBytes) return guardedFileError("Too large:", path, EFBIG);
    }
}

// A file system without RENAME_NOREPLACE or RENAME_EXCHANGE answers EINVAL; a kernel before
// 3.15 has no renameat2 at all.
bool renameFlagUnsupported(int error) { return error == EINVAL || error == ENOSYS; }

// Gives `from` the name `to` unless a file already has it (EEXIST), as CommitSteps::rename.
int renameWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int failed = errno;
    if (!renameFlagUnsupported(failed)) return failed;
    // link() never gives a name that is taken; the temporary's name then goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        (void)::unlink(from.c_str());
        return 0;
    }
    if (errno == EEXIST) return EEXIST;
    // A file system without hard links either (FAT): a plain rename after a last look, as
    // saves always did there.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0) return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// What the step that puts the new file in the target's place found.
enum class Swap {
    replaced,       // the new file is at the target and the old one is gone
    writerWaiting,  // a program is opening the old file to write: it is back at the target
    lookAgain,      // another file was put at the target, or the old one changed or went
    failed,         // the file system refused; `error` says why
    notPutBack,     // the old file could not be put back: it is at the temporary's name
};

// The commit's rename step for a file that is there: swaps the new file in and checks that the
// file swapped out is the one read and accepted, untouched since; if not, swaps it back.
struct SwapStep {
    const HeldFile& held;
    const std::string& seen;
    std::uintmax_t maxBytes;
    const std::function<void()>& beforeSwap;
    Swap found = Swap::failed;
    int error = 0;

    // The last look at the old file, now at `oldName`.
    Swap lastLook(const fs::path& oldName) const {
        if (!held.isAt(oldName)) return Swap::lookAgain;
        if (!held.leased()) {
            // Without a lease a write in place shows only in the bytes.
            const auto again = readHeldFile(held.get(), oldName, maxBytes);
            if (!again || *again != seen) return Swap::lookAgain;
        }
        // Last, as close to letting the old file go as can be.
        if (held.writerComing()) return Swap::writerWaiting;
        return Swap::replaced;
    }

    // As CommitSteps::rename: 0 when the temporary's name needs no removing any more.
    int operator()(const fs::path& fresh, const fs::path& target) {
        if (beforeSwap) beforeSwap();
        // An exchange rather than a rename: the old file keeps a name (the temporary's) until
        // the last look says it may go, so it can still be put back.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            error = errno;
            if (error == ENOENT) {
                found = Swap::lookAgain;  // the old file was deleted: the next look makes it anew
                return error;
            }
            if (!renameFlagUnsupported(error)) return error;
            // No exchange here (NFS, some FUSE file systems): a plain rename right after the last
            // look. The old file is gone once renamed over, so a program that opens it between
            // that look and the rename writes into a file nobody sees; the lease, where there is
            // one, still stops every writer that came before the look.
            found = lastLook(target);
            if (found != Swap::replaced) return EAGAIN;
            if (::rename(fresh.c_str(), target.c_str()) != 0) {
                error = errno;
                found = Swap::failed;
                return error;
            }
            return 0;
        }
        // The one writer this cannot see: a program whose open had looked the name up before
        // the exchange and is still a few instructions short of reaching the old file (counted
        // as a writer) when we look, which takes its being stopped right there.
        found = lastLook(fresh);
        if (found == Swap::replaced) {
            // Our descriptor keeps the old file readable until it is closed; nobody else can
            // open it for writing while the lease is held.
            (void)::unlink(fresh.c_str());
            return 0;
        }
        // The other program's file goes back to the target; a write waiting on the lease lands
        // in it once we let go.
        if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) != 0) {
            // Theirs is under the temporary's name and ours at the target: nothing is removed.
            error = errno;
            found = Swap::notPutBack;
            return 0;
        }
        return EAGAIN;
    }
};

// Makes the missing file, unless another program makes one first.
Result<Look> makeMissing(PendingFile& pending, const std::function<void()>& beforeSwap) {
    const CommitSteps& system = CommitSteps::system();
    const CommitSteps steps{[](const fs::path&) { return 0; },  // flushed before the first look
                            [&beforeSwap](const fs::path& from, const fs::path& to) {
                                if (beforeSwap) beforeSwap();
                                return renameWithoutReplacing(from, to);
                            },
                            system.flushFolder};
    const Status made = pending.commit(steps);
    if (made) return answered(GuardedReplace{});
    if (made.error().code == EEXIST) return lookAgain();
    return made.error();
}

// One look at the file and, if it holds what `expected` accepts, the replace.
Result<Look> replaceOnce(PendingFile& pending, const Expected& expected, std::uintmax_t maxBytes,
                         const std::function<void()>& beforeSwap) {
    const fs::path& place = pending.target();  // the end of the target's links
    // O_NOFOLLOW: the place was no link when the temporary was made beside it. O_NONBLOCK: a
    // FIFO never makes us wait, nor does another program's write lease (EWOULDBLOCK).
    HeldFile held(::open(place.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!held.valid()) {
        const int failed = errno;
        if (failed == ENOENT) return makeMissing(pending, beforeSwap);
        if (failed == EWOULDBLOCK) return answered(busyFile());
        return guardedFileError("Cannot open", place, failed);
    }
    struct stat info {};
    if (::fstat(held.get(), &info) != 0) return guardedFileError("Cannot read", place, errno);
    if (!S_ISREG(info.st_mode)) return guardedFileError("Not a file:", place, EINVAL);

    switch (takeReadLease(held.get())) {
        case LeaseAnswer::othersWriting: return answered(busyFile());
        case LeaseAnswer::held: held.markLeased(); break;
        case LeaseAnswer::unavailable: break;
    }
    auto current = readHeldFile(held.get(), place, maxBytes);
    if (!current) return current.error();
    if (expected && !expected(*current)) {
        return answered(GuardedReplace{GuardedReplace::Kind::changed, std::move(*current)});
    }
    // A writer that came while we read: nothing to swap back.
    if (held.writerComing()) return answered(busyFile());

    SwapStep swap{held, *current, maxBytes, beforeSwap};
    const CommitSteps steps{[](const fs::path&) { return 0; },  // flushed before the first look
                            [&swap](const fs::path& from, const fs::path& to) { return swap(from, to); },
                            CommitSteps::system().flushFolder};
    const fs::path temporary = pending.path();
    const Status committed = pending.commit(steps);
    switch (swap.found) {
        case Swap::replaced: return answered(GuardedReplace{});
        case Swap::writerWaiting: return answered(busyFile());
        case Swap::lookAgain: return lookAgain();
        case Swap::notPutBack:
            return Error(guardedFileError("Cannot put back", place, swap.error))
                .because("the other program's version is at " + temporary.string());
        case Swap::failed: break;
    }
    if (!committed) return committed.error();
    return guardedFileError("Cannot replace", place, swap.error);
}

}  // namespace

Result<GuardedReplace> replaceIfUnchanged(const fs::path& target, std::string_view bytes, const Expected& expected,
                                          std::uintmax_t maxBytes, const std::function<void()>& beforeSwap) {
    auto pending = PendingFile::replace(target, bytes);
    if (!pending) return pending.error();
    // Flushed before the file at the target is held: a flush can take a while on a busy disk,
    // and a program that opens the file to write while we hold it waits for us.
    if (const int flushed = CommitSteps::system().flushFile(pending->path()); flushed != 0 && flushed != EINVAL) {
        return guardedFileError("Cannot flush", pending->path(), flushed);
    }
    for (int look = 0; look < kLooksAtTheFile; ++look) {
        auto outcome = replaceOnce(*pending, expected, maxBytes, beforeSwap);
        if (!outcome) return outcome.error();
        if (!outcome->again) return std::move(outcome->answer);
    }
    return busyFile();
}

}  // namespace lumivid
