#include "core/common/folder_handle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "core/common/atomic_file.h"

namespace lumivid {

FolderHandle::FolderHandle(std::filesystem::path folder) : opened_(std::move(folder)), through_(opened_) {
    fd_ = ::open(opened_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // Taken only where it leads to the folder held: a /proc of another process namespace, or
    // none at all, would make every path through it fail or land elsewhere.
    const std::filesystem::path named = "/proc/self/fd/" + std::to_string(fd_);
    struct stat held {};
    struct stat reached {};
    if (::fstat(fd_, &held) == 0 && ::stat(named.c_str(), &reached) == 0 && held.st_dev == reached.st_dev &&
        held.st_ino == reached.st_ino) {
        through_ = named;
    }
}

FolderHandle::~FolderHandle() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::filesystem::path> FolderHandle::place() const {
    if (fd_ < 0) return opened_;
    struct stat held {};
    if (::fstat(fd_, &held) != 0) return opened_;
    // A folder removed from every parent has no links left; its name in /proc then only says
    // where it was.
    if (held.st_nlink == 0) return std::nullopt;
    const std::string link = "/proc/self/fd/" + std::to_string(fd_);
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return opened_;
    target.resize(static_cast<std::size_t>(length));
    // The name must still lead to this very folder: what /proc says and what the path opens are
    // read apart, and a move in between would make them differ.
    struct stat named {};
    if (::stat(target.c_str(), &named) != 0 || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        // Not the folder, as far as can be told this moment: its old name if that still leads
        // to it, else nothing certain, which the caller treats as the old place.
        return opened_;
    }
    return std::filesystem::path(target);
}

bool FolderHandle::isAt(const std::filesystem::path& folder) const {
    struct stat held {};
    struct stat named {};
    return fd_ >= 0 && ::fstat(fd_, &held) == 0 && ::stat(folder.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

Status FolderHandle::replaceFile(const std::string& name, std::string_view bytes) const {
    if (fd_ < 0) {
        return Error::fromLibrary(ErrorDomain::fileSystem, ENOENT,
                                  "Cannot write " + (opened_ / name).string() + ": the folder could not be held",
                                  std::strerror(ENOENT));
    }
    return writeFileAtomicallyAt(fd_, name, bytes);
}

}  // namespace lumivid
