#include "core/common/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/common/uuid.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

Error fileError(const std::string& what, const fs::path& path, int errorNumber) {
    return Error{ErrorDomain::lumivid, 0, what + " " + path.string() + ".", std::strerror(errorNumber)};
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

}  // namespace

PendingFile::PendingFile(fs::path path, fs::path target) : path_(std::move(path)), target_(std::move(target)) {}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : path_(std::exchange(other.path_, {})), target_(std::move(other.target_)) {}

PendingFile& PendingFile::operator=(PendingFile&& other) noexcept {
    if (this != &other) {
        discard();
        path_ = std::exchange(other.path_, {});
        target_ = std::move(other.target_);
    }
    return *this;
}

PendingFile::~PendingFile() { discard(); }

void PendingFile::discard() {
    if (path_.empty()) return;
    ::unlink(path_.c_str());
    path_.clear();
}

Result<PendingFile> PendingFile::open(const fs::path& target, std::string_view extension, int& fd) {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    // open(O_EXCL) with a random name rather than mkstemp: mkstemp makes the file 0600, while
    // a replaced file should keep the permissions the user's umask gives new files.
    for (int attempt = 0; attempt < 8; ++attempt) {
        fs::path candidate = folder / ("." + target.filename().string() + "." + Uuid::random().toString() +
                                       std::string(extension));
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return PendingFile(std::move(candidate), target);
        if (errno != EEXIST) return fileError("Cannot create", candidate, errno);
    }
    return fileError("Cannot create a temporary file beside", target, EEXIST);
}

Result<PendingFile> PendingFile::create(const fs::path& target, std::string_view bytes) {
    int raw = -1;
    auto pending = open(target, ".tmp", raw);
    if (!pending) return pending;
    // From here on the file exists; the owner removes it on every early return.
    Descriptor fd(raw);
    if (!writeAll(fd.get(), bytes)) return fileError("Cannot write", pending->path(), errno);
    if (::fsync(fd.get()) != 0) return fileError("Cannot flush", pending->path(), errno);
    if (fd.release() != 0) return fileError("Cannot close", pending->path(), errno);
    return pending;
}

Result<PendingFile> PendingFile::reserve(const fs::path& target, std::string_view extension) {
    int raw = -1;
    auto pending = open(target, extension, raw);
    if (!pending) return pending;
    Descriptor fd(raw);
    if (fd.release() != 0) return fileError("Cannot close", pending->path(), errno);
    return pending;
}

Status PendingFile::commit() {
    if (path_.empty()) return Error{ErrorDomain::lumivid, 0, "Nothing to commit."};
    if (::rename(path_.c_str(), target_.c_str()) != 0) return fileError("Cannot replace", target_, errno);
    path_.clear();
    // The rename is done and cannot be undone; a folder that refuses fsync (some file systems
    // answer EINVAL) only loses durability, not the new content, so this is not a failure.
    (void)syncFolder(target_.has_parent_path() ? target_.parent_path() : fs::path("."));
    return success();
}

Status writeFileAtomically(const fs::path& target, std::string_view bytes) {
    auto pending = PendingFile::create(target, bytes);
    if (!pending) return pending.error();
    return pending->commit();
}

Status syncFolder(const fs::path& folder) {
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return fileError("Cannot open", folder, errno);
    if (::fsync(fd.get()) != 0) return fileError("Cannot flush", folder, errno);
    return success();
}

Result<std::string> readWholeFile(const fs::path& path, std::uintmax_t maxBytes) {
    // O_NONBLOCK so that a FIFO under one of our names cannot hang the reader at open; it has
    // no effect on regular files.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd.valid()) return fileError("Cannot open", path, errno);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fileError("Cannot read", path, errno);
    if (!S_ISREG(info.st_mode)) return fileError("Not a file:", path, EINVAL);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return fileError("Too large:", path, EFBIG);

    std::string content;
    content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return fileError("Cannot read", path, errno);
        }
        if (got == 0) break;
        // The file may grow while we read it; the limit holds all the same.
        if (content.size() + static_cast<std::size_t>(got) > maxBytes) return fileError("Too large:", path, EFBIG);
        content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
}

}  // namespace lumivid
