#include "core/export/write_failure.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <system_error>

#include "core/common/atomic_file.h"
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

// Failures that may have come from writing the movie: the file system's, FFmpeg's (its reading
// and its writing look alike) and the exporter's words for a write. Any other (nothing left to
// render, the recording unreadable, a stop) is about the reel, whatever the folder.
bool mayBeAWrite(const Error& failure) {
    if (failure.domain == ErrorDomain::fileSystem || failure.domain == ErrorDomain::ffmpeg) return true;
    if (!Exporter::Failure::is(failure)) return false;
    return failure.message == Exporter::Failure::kCouldNotStartWriting ||
           failure.message == Exporter::Failure::kWritingFailed ||
           failure.message == Exporter::Failure::kCouldNotCreateGif ||
           failure.message == Exporter::Failure::kCouldNotFinishGif;
}

// The system's error a failure carries: FFmpeg gives it negated.
int systemCodeOf(const Error& failure) {
    if (failure.domain == ErrorDomain::ffmpeg) return -failure.code;
    if (failure.domain == ErrorDomain::fileSystem) return failure.code;
    return 0;
}

// The system's own reason where the failure carries the system's error ("file name too long"):
// the rest of its message names the hidden file the render was writing into.
std::string systemReason(const Error& failure) {
    const int number = systemCodeOf(failure);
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
    // With the system's code, so whoever shows it can tell a lack of room from other refusals.
    return Error::fromLibrary(ErrorDomain::fileSystem, ENOSPC,
                              "The disk that holds " + wording.folder + " is full" + what + ". Free some space, or " +
                                  wording.elsewhere,
                              std::move(cause));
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

std::optional<Error> WriteFailure::folderProblem(const fs::path& folder, const FreeBytes& freeBytes,
                                                const Wording& wording, const std::string& cause) {
    // A folder that is not there was to be made by the render, or went during it: the nearest
    // folder above it that is there tells which (a place that takes no file, a full disk).
    fs::path place = folder;
    bool missing = false;
    for (std::error_code looked; !fs::is_directory(place, looked);) {
        missing = true;
        if (!place.has_parent_path() || place.parent_path() == place) break;
        place = place.parent_path();
    }
    // Only a file really made tells: permissions, a read-only mount, a quota and the file
    // system's own refusals all show here, whoever the user is.
    auto probe = PendingFile::create(place / "movie", "");
    if (!probe) {
        const int number = probe.error().code;
        if (probe.error().domain == ErrorDomain::fileSystem && (number == ENOSPC || number == EDQUOT)) {
            return diskFull(wording, cause + "; " + probe.error().describe());
        }
        return notWritable(wording, cause + "; " + probe.error().describe());
    }
    probe->discard();
    if (isFull(place, freeBytes)) return diskFull(wording, cause + "; less than 1 MB free");
    if (missing) {
        return Error{ErrorDomain::fileSystem,
                     sentence(wording.folder) + " is gone — it was moved or deleted during the render. " +
                         sentence(wording.elsewhere),
                     cause};
    }
    return std::nullopt;
}

Error WriteFailure::explain(const Error& failure, const fs::path& folder, const FreeBytes& freeBytes,
                            const Wording& wording) {
    if (!mayBeAWrite(failure)) return failure;
    const std::string said = failure.describe();
    // Decided by the folder itself, not by the failure's code: FFmpeg's reading of the
    // recording or its sound gives the same codes as a write refused (EPERM, EACCES, EIO), and
    // a folder that takes a file now is not what stopped the render.
    if (auto problem = folderProblem(folder, freeBytes, wording, said)) return *problem;
    // Only writing runs out of room: a disk that filled up as the movie grew has room again by
    // now (the unfinished file is gone), so its free space alone cannot tell. The system's words
    // survive the wrappings of the error. These codes, unlike a refusal's, no reading gives.
    const int code = systemCodeOf(failure);
    if (code == ENOSPC || code == EDQUOT || said.find("No space left on device") != std::string::npos ||
        said.find("Disk quota exceeded") != std::string::npos) {
        return diskFull(wording, said);
    }
    // A file grown past what the folder's file system (or the user's limit) allows is refused
    // only as it is written, and only there: the folder's, with the system's reason.
    if (code == EFBIG || said.find("File too large") != std::string::npos) {
        return Error::fromLibrary(
            ErrorDomain::fileSystem, EFBIG,
            "Lumivid can’t write " + whatInto(wording) + ": file too large. Check the folder and try again.", said);
    }
    const std::string movie = wording.file.empty() ? std::string("The movie") : wording.file;
    // The file system refused the movie itself (its name, the file it would replace), not the
    // folder, which takes files: its reason, in the system's words.
    const std::string reason = systemReason(failure);
    if (failure.domain == ErrorDomain::fileSystem && !reason.empty()) {
        return Error{ErrorDomain::fileSystem, movie + " could not be written: " + reason + ".", said};
    }
    if (Exporter::Failure::is(failure)) {
        return Error{ErrorDomain::fileSystem,
                     "Writing " + (wording.file.empty() ? std::string("the file") : wording.file) + " into " +
                         wording.folder + " failed. Check the folder and try again.",
                     said};
    }
    // Anything else says its own cause: reading the recording or its sound, the encoder.
    return failure;
}

}  // namespace lumivid
