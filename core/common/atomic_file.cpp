#include "core/common/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <csignal>
#include <cstdio>
#include <random>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumivid {

namespace {

namespace fs = std::filesystem;

Error fileError(const std::string& what, const fs::path& path, int errorNumber) {
    // The system's reason ("No space left on device", "File name too long") is what a user can
    // act on, so it stays in the message.
    return Error::fromLibrary(ErrorDomain::fileSystem, errorNumber,
                              what + " " + path.string() + ": " + std::strerror(errorNumber),
                              std::strerror(errorNumber));
}

// Owns a file descriptor; closes it once.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    // Hands the descriptor to another owner.
    int take() { return std::exchange(fd_, -1); }
    // Closing reports the last write-back error on some file systems, so it is checked.
    int release() {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_ = -1;
};

bool writeAll(int fd, std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

constexpr std::string_view kPendingPrefix = ".lumivid-";
constexpr std::string_view kPendingExtensions[] = {".tmp", ".partial.mp4", ".partial.gif"};
constexpr std::size_t kPendingTagDigits = 8;

bool allDigits(std::string_view text) {
    return !text.empty() && text.size() <= 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool allLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The pid written in a name isPendingFileName accepted.
pid_t pidInPendingName(std::string_view name) {
    name.remove_prefix(kPendingPrefix.size());
    return static_cast<pid_t>(std::stol(std::string(name.substr(0, name.find('-')))));
}

std::string pendingName(std::string_view extension) {
    static thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kHex[] = "0123456789abcdef";
    std::string tag(kPendingTagDigits, '0');
    for (char& c : tag) c = kHex[random() % 16];
    return std::string(kPendingPrefix) + std::to_string(::getpid()) + "-" + tag + std::string(extension);
}

// A temporary made in a held folder, removed unless its name was cleared (it took the file's).
struct HeldFolderTemporary {
    HeldFolderTemporary(int folder, std::string name) : folder(folder), name(std::move(name)) {}
    int folder;
    std::string name;
    HeldFolderTemporary(const HeldFolderTemporary&) = delete;
    HeldFolderTemporary& operator=(const HeldFolderTemporary&) = delete;
    ~HeldFolderTemporary() {
        if (!name.empty()) (void)::unlinkat(folder, name.c_str(), 0);
    }
};

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMostLinkHops = 40;

// Where a write meant for `target` lands: the end of its chain of links, or `target` itself.
// A dangling link's end is a name that does not exist yet.
Result<fs::path> followLinks(const fs::path& target) {
    fs::path current = target;
    for (int hop = 0; hop < kMostLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) return current;
            return fileError("Cannot look at", current, errno);
        }
        if (!S_ISLNK(info.st_mode)) return current;
        std::error_code error;
        const fs::path next = fs::read_symlink(current, error);
        if (error) return fileError("Cannot read the link", current, error.value());
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    return fileError("Cannot follow the links of", target, ELOOP);
}

}  // namespace

bool isPendingFileName(std::string_view name) {
    if (!name.starts_with(kPendingPrefix)) return false;
    name.remove_prefix(kPendingPrefix.size());
    const auto dash = name.find('-');
    if (dash == std::string_view::npos || !allDigits(name.substr(0, dash))) return false;
    name.remove_prefix(dash + 1);
    if (name.size() < kPendingTagDigits || !allLowerHex(name.substr(0, kPendingTagDigits))) return false;
    name.remove_prefix(kPendingTagDigits);
    return std::find(std::begin(kPendingExtensions), std::end(kPendingExtensions), name) !=
           std::end(kPendingExtensions);
}

int removeStalePendingFiles(const fs::path& folder) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        if (!isPendingFileName(name)) continue;
        const pid_t pid = pidInPendingName(name);
        // A live pid may be a writer in the middle of creating its file (before it takes the
        // lock); a pid reused by another program only delays the clean-up.
        if (pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        const fs::path path = folder / std::string(name);
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (!fd.valid()) continue;
        struct stat info {};
        if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) continue;
        // A writer in another pid namespace still holds its lock.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

PendingFile::PendingFile(fs::path path, fs::path target, int lockFd)
    : path_(std::move(path)), target_(std::move(target)), lockFd_(lockFd) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::exchange(other.path_, {})),
      target_(std::move(other.target_)),
      lockFd_(std::exchange(other.lockFd_, -1)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::exchange(other.path_, {});
        target_ = std::move(other.target_);
        lockFd_ = std::exchange(other.lockFd_, -1);
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::releaseLock() {
    if (lockFd_ >= 0) ::close(lockFd_);
    lockFd_ = -1;
}

void PendingFile::discard() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
    releaseLock();
}

Result<PendingFile> PendingFile::open(const fs::path& target, std::string_view extension, int& fd, unsigned mode) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // The folder is about to get a temporary of ours; those of runs that were killed go first,
    // so they cannot pile up.
    removeStalePendingFiles(folder);
    // open(O_EXCL) with a random name rather than mkstemp: mkstemp makes the file 0600, while
    // a new file should get the permissions the user's umask gives, and a replaced one its own.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path candidate = folder / pendingName(extension);
        fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) {
            // Held until the file is committed or dropped; the kernel lets go if we die.
            (void)::flock(fd, LOCK_EX | LOCK_NB);
            return PendingFile(std::move(candidate), target, fd);
        }
        if (errno != EEXIST) return fileError("Cannot create", candidate, errno);
    }
    return fileError("Cannot create a temporary file beside", target, EEXIST);
}

Result<PendingFile> PendingFile::create(const fs::path& target, std::string_view bytes) {
    int fd = -1;
    auto pending = open(target, ".tmp", fd);
    if (!pending) return pending;
    // From here on the file exists; the owner removes it (and closes fd) on every early return.
    // The data reaches the disk in commit(), as a reserved file's does.
    if (!writeAll(fd, bytes)) return fileError("Cannot write", pending->path(), errno);
    return pending;
}

Result<PendingFile> PendingFile::replace(const fs::path& target, std::string_view bytes) {
    auto landing = followLinks(target);
    if (!landing) return landing.error();
    struct stat old {};
    const bool replacing = ::stat(landing->c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Created with the old bits straight away, so a private file's new content is never readable
    // by others, not even while it is being written. The set-id bits are not carried over.
    const unsigned mode = replacing ? (old.st_mode & 0777) : 0666;
    int fd = -1;
    auto pending = open(*landing, ".tmp", fd, mode);
    if (!pending) {
        if (*landing == target) return pending;
        return Error(pending.error()).because(target.string() + " is a link to " + landing->string());
    }
    if (replacing) {
        // The umask may have taken bits off the mode open() was given: they come back, and so
        // does the group, where we may set it. A file system that refuses either (FAT has no
        // owners) keeps what open() gave, which is never wider than the old file.
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        (void)::fchmod(fd, static_cast<mode_t>(mode));
    }
    if (!writeAll(fd, bytes)) return fileError("Cannot write", pending->path(), errno);
    return pending;
}

Result<PendingFile> PendingFile::reserve(const fs::path& target, std::string_view extension) {
    int fd = -1;
    return open(target, extension, fd);
}

const CommitSteps& CommitSteps::system() {
    static const CommitSteps steps{
        [](const fs::path& file) {
            // Opened afresh by name: a writer that filled the file itself may have made it anew,
            // and fsync flushes the file, whichever descriptor wrote it.
            Descriptor fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (!fd.valid()) return errno;
            return ::fsync(fd.get()) == 0 ? 0 : errno;
        },
        [](const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno; },
        [](const fs::path& folder) {
            Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            if (!fd.valid()) return errno;
            return ::fsync(fd.get()) == 0 ? 0 : errno;
        },
    };
    return steps;
}

Status PendingFile::commit(const CommitSteps& steps) {
    if (path_.empty()) return Error{ErrorDomain::lumivid, "Nothing to commit."};
    // EINVAL: a file system that cannot flush at all; there is nothing more to wait for. Any
    // other failure (EIO, ENOSPC on write-back) means the data may not be what was written.
    if (const int flushed = steps.flushFile(path_); flushed != 0 && flushed != EINVAL) {
        return fileError("Cannot flush", path_, flushed);
    }
    if (const int renamed = steps.rename(path_, target_); renamed != 0) return fileError("Cannot replace", target_, renamed);
    path_.clear();
    releaseLock();
    // The rename is done and cannot be undone; a folder that refuses fsync (some file systems
    // answer EINVAL) only loses durability, not the new content, so this is not a failure.
    (void)steps.flushFolder(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
    return success();
}

int linkWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        // Both names lead to the file now; the hidden one goes. Were it to stay, it would only
        // be another name of the movie, which the next writer's sweep removes.
        (void)::unlink(from.c_str());
        return 0;
    }
    const int linked = errno;
    if (linked != EPERM && linked != ENOTSUP && linked != EOPNOTSUPP && linked != ENOSYS) return linked;
    // No hard links on this file system: look, then rename. Another writer may still take the
    // name between the two, which such a file system gives no way to rule out.
    struct stat there {};
    if (::lstat(to.c_str(), &there) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int moveWithoutReplacing(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EINVAL: the file system does not know the flag; ENOSYS: nor the kernel the call.
    if (errno != EINVAL && errno != ENOSYS) return errno;
    return linkWithoutReplacing(from, to);
}

Status PendingFile::commitAs(const fs::path& name, IfTaken ifTaken, const CommitSteps& steps) {
    if (ifTaken == IfTaken::replace) {
        fs::path asked = std::exchange(target_, name);
        Status committed = commit(steps);
        if (!committed) target_ = std::move(asked);
        return committed;
    }
    if (path_.empty()) return Error{ErrorDomain::lumivid, "Nothing to commit."};
    // As commit(): the data reaches the disk before the name does.
    if (const int flushed = steps.flushFile(path_); flushed != 0 && flushed != EINVAL) {
        return fileError("Cannot flush", path_, flushed);
    }
    if (const int moved = steps.renameWithoutReplacing(path_, name); moved != 0) {
        return fileError(moved == EEXIST ? "Something is already at" : "Cannot put the file at", name, moved);
    }
    path_.clear();
    releaseLock();
    target_ = name;
    (void)steps.flushFolder(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
    return success();
}

Status writeFileAtomically(const fs::path& target, std::string_view bytes) {
    auto pending = PendingFile::replace(target, bytes);
    if (!pending) return pending.error();
    return pending->commit();
}

Status writeFileAtomicallyAt(int folder, const std::string& name, std::string_view bytes) {
    // The kernel's name of the held folder: for messages, and for a link followed from it.
    const fs::path held = fs::path("/proc/self/fd") / std::to_string(folder);
    std::error_code unknown;
    fs::path shown = fs::read_symlink(held, unknown) / name;
    if (unknown) shown = name;
    struct stat folderInfo {};
    if (::fstat(folder, &folderInfo) != 0) return fileError("Cannot look at the folder of", shown, errno);
    // A folder deleted from every parent takes new files still, which nobody would ever see.
    if (folderInfo.st_nlink == 0) return fileError("The folder was deleted:", shown, ENOENT);
    struct stat old {};
    const bool there = ::fstatat(folder, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && S_ISLNK(old.st_mode)) return writeFileAtomically(held / name, bytes);
    const bool replacing = there && S_ISREG(old.st_mode);
    const unsigned mode = replacing ? (old.st_mode & 0777) : 0666;
    removeStalePendingFiles(held);

    std::string temporary;
    int opened = -1;
    for (int attempt = 0; attempt < 8 && opened < 0; ++attempt) {
        temporary = pendingName(".tmp");
        opened = ::openat(folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (opened < 0 && errno != EEXIST) return fileError("Cannot create a temporary file beside", shown, errno);
    }
    if (opened < 0) return fileError("Cannot create a temporary file beside", shown, EEXIST);
    Descriptor fd(opened);
    (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
    // Removed on every way out but the rename.
    HeldFolderTemporary pending{folder, temporary};
    if (replacing) {
        (void)::fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid);
        (void)::fchmod(fd.get(), static_cast<mode_t>(mode));
    }
    if (!writeAll(fd.get(), bytes)) return fileError("Cannot write", shown, errno);
    if (::fsync(fd.get()) != 0 && errno != EINVAL) return fileError("Cannot flush", shown, errno);
    if (::renameat(folder, temporary.c_str(), folder, name.c_str()) != 0) return fileError("Cannot replace", shown, errno);
    pending.name.clear();
    const Descriptor entries(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (entries.valid()) (void)::fsync(entries.get());
    return success();
}

Status syncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return fileError("Cannot open", folder, errno);
    if (::fsync(fd.get()) != 0) return fileError("Cannot flush", folder, errno);
    return success();
}

Result<std::string> readWholeFile(const fs::path& path, std::uintmax_t maxBytes, FinalLink link) {
    auto file = FileChunks::open(path, maxBytes, FileChunks::kDefaultChunkBytes, link);
    if (!file) return file.error();
    std::string content;
    content.reserve(static_cast<std::size_t>(file->size()));
    for (;;) {
        const auto piece = file->next();
        if (!piece) return piece.error();
        if (piece->empty()) return content;
        content.append(*piece);
    }
}

Result<FileChunks> FileChunks::open(const fs::path& path, std::uintmax_t maxBytes, std::size_t chunkBytes,
                                    FinalLink link) {
    // O_NONBLOCK so that a FIFO under one of our names cannot hang the reader at open; it has
    // no effect on regular files.
    const int links = link == FinalLink::refuse ? O_NOFOLLOW : 0;
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | links));
    if (!fd.valid()) return fileError("Cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fileError("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) return fileError("Not a file:", path, EINVAL);
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size > maxBytes) return fileError("Too large:", path, EFBIG);
    return FileChunks(fd.take(), path, maxBytes, size, std::max<std::size_t>(chunkBytes, 1));
}

FileChunks::FileChunks(int fd, fs::path path, std::uintmax_t maxBytes, std::uintmax_t size, std::size_t chunkBytes)
    : fd_(fd), path_(std::move(path)), maxBytes_(maxBytes), size_(size), buffer_(chunkBytes, '\0') {}

FileChunks::FileChunks(FileChunks&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      path_(std::move(other.path_)),
      maxBytes_(other.maxBytes_),
      size_(other.size_),
      read_(other.read_),
      buffer_(std::move(other.buffer_)) {}

FileChunks& FileChunks::operator=(FileChunks&& other) noexcept {
    if (this == &other) return *this;
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    maxBytes_ = other.maxBytes_;
    size_ = other.size_;
    read_ = other.read_;
    buffer_ = std::move(other.buffer_);
    return *this;
}

FileChunks::~FileChunks() {
    if (fd_ >= 0) ::close(fd_);
}

Result<std::string_view> FileChunks::next() {
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
        if (got < 0) {
            if (errno == EINTR) continue;
            return fileError("Cannot read", path_, errno);
        }
        read_ += static_cast<std::uintmax_t>(got);
        // The file may grow while we read it; the limit holds all the same.
        if (read_ > maxBytes_) return fileError("Too large:", path_, EFBIG);
        return std::string_view(buffer_.data(), static_cast<std::size_t>(got));
    }
}

}  // namespace lumivid
