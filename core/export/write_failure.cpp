#include "core/export/write_failure.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "core/export/exporter.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// The way elsewhere, as a sentence of its own.
std::string sentence(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// "“Demo.mp4” into the export folder “~/Videos”", or the folder alone.
std::string whatInto(const WriteFailure::Wording& wording) {
    return (wording.file.empty() ? std::string() : wording.file + " ") + "into " + wording.folder;
}

// The system's errors that mean the file could not be written where it was going.
bool isWriteErrno(int number) {
    switch (number) {
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EIO:
        case EROFS:
        case EACCES:
        case EPERM: return true;
        default: return false;
    }
}

// The failures of the writing half of a render, where the folder is what went wrong: the file
// system's, the encoder's own writes (FFmpeg gives the system's error negated) and the
// exporter's words for them.
bool isWriteFailure(const Error& failure) {
    if (failure.domain == ErrorDomain::fileSystem) return true;
    if (failure.domain == ErrorDomain::ffmpeg) return isWriteErrno(-failure.code);
    if (!Exporter::Failure::is(failure)) return false;
    return failure.message == Exporter::Failure::kCouldNotStartWriting ||
           failure.message == Exporter::Failure::kWritingFailed ||
           failure.message == Exporter::Failure::kCouldNotCreateGif ||
           failure.message == Exporter::Failure::kCouldNotFinishGif;
}

// The system's own reason where the failure carries the system's error ("file name too long"):
// the rest of its message names the hidden file the render was writing into.
std::string systemReason(const Error& failure) {
    const int number = failure.domain == ErrorDomain::ffmpeg       ? -failure.code
                       : failure.domain == ErrorDomain::fileSystem ? failure.code
                                                                   : 0;
    // FFmpeg's own codes are tags far beyond the system's numbers.
    constexpr int kHighestSystemError = 4095;
    if (number <= 0 || number > kHighestSystemError) return {};
    std::string reason = std::strerror(number);
    // In the middle of a sentence, but "I/O error" keeps its capitals.
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}

}  // namespace

Error WriteFailure::diskFull(const Wording& wording, std::string cause) {
    const std::string what = wording.file.empty() ? std::string() : ", so Lumivid can’t write " + wording.file + " there";
    return Error{ErrorDomain::fileSystem,
                 "The disk that holds " + wording.folder + " is full" + what + ". Free some space, or " +
                     wording.elsewhere,
                 std::move(cause)};
}

Error WriteFailure::notWritable(const Wording& wording, std::string cause) {
    return Error{ErrorDomain::fileSystem,
                 "Lumivid can’t write " + whatInto(wording) + ". " + sentence(wording.elsewhere), std::move(cause)};
}

bool WriteFailure::isFull(const fs::path& folder, const FreeBytes& freeBytes) {
    const auto free = freeBytes ? freeBytes(folder) : std::nullopt;
    return free && *free < kLeastFreeBytes;
}

std::optional<std::uintmax_t> WriteFailure::diskFreeBytes(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uintmax_t>(info.f_bavail) * static_cast<std::uintmax_t>(info.f_frsize);
}

Error WriteFailure::explain(const Error& failure, const fs::path& folder, const FreeBytes& freeBytes,
                            const Wording& wording) {
    if (!isWriteFailure(failure)) return failure;
    // The system's words survive the wrappings of the error: a disk that filled up has room
    // again by now (the unfinished file is gone), so its free space alone cannot tell.
    const std::string said = failure.describe();
    const auto says = [&said](std::string_view words) { return said.find(words) != std::string::npos; };
    const int code = failure.domain == ErrorDomain::ffmpeg ? -failure.code : failure.code;
    const bool systemCode = failure.domain == ErrorDomain::ffmpeg || failure.domain == ErrorDomain::fileSystem;
    if (isFull(folder, freeBytes) || (systemCode && (code == ENOSPC || code == EDQUOT)) ||
        says("No space left on device") || says("Disk quota exceeded")) {
        return diskFull(wording, said);
    }
    if ((systemCode && (code == EROFS || code == EACCES || code == EPERM)) || says("Read-only file system") ||
        says("Permission denied")) {
        return notWritable(wording, said);
    }
    std::error_code looked;
    if (!fs::is_directory(folder, looked)) {
        return Error{ErrorDomain::fileSystem,
                     sentence(wording.folder) + " is gone — it was moved or deleted during the render. " +
                         sentence(wording.elsewhere),
                     said};
    }
    const std::string reason = systemReason(failure);
    if (!reason.empty()) {
        return Error{ErrorDomain::fileSystem,
                     "Lumivid can’t write " + whatInto(wording) + ": " + reason + ". Check the folder and try again.",
                     said};
    }
    return Error{ErrorDomain::fileSystem,
                 "Writing " + (wording.file.empty() ? std::string("the file") : wording.file) + " into " +
                     wording.folder + " failed. Check the folder and try again.",
                 said};
}

}  // namespace lumivid
