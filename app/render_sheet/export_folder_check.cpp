#include "app/render_sheet/export_folder_check.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <QDir>

#include "app/render_sheet/path_text.h"
#include "app/settings/path_display.h"
#include "core/common/atomic_file.h"
#include "core/export/exporter.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

std::string quoted(const fs::path& folder) { return "“" + ExportFolderCheck::shownFolder(folder).toStdString() + "”"; }

Error fullDisk(const fs::path& folder, std::string cause) {
    return Error{ErrorDomain::fileSystem,
                 "The disk that holds the export folder " + quoted(folder) +
                     " is full. Free some space, or choose another folder with Change…",
                 std::move(cause)};
}

Error notWritable(const fs::path& folder, std::string cause) {
    return Error{
        ErrorDomain::fileSystem,
        "Lumivid can’t write into the export folder " + quoted(folder) + ". Choose another folder with Change…",
        std::move(cause)};
}

bool isFull(const fs::path& folder, const ExportFolderCheck::FreeBytes& freeBytes) {
    const auto free = freeBytes ? freeBytes(folder) : std::nullopt;
    return free && *free < ExportFolderCheck::kLeastFreeBytes;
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

}  // namespace

QString ExportFolderCheck::shownFolder(const fs::path& folder) {
    return abbreviatedPath(pathText(folder), QDir::homePath());
}

std::optional<std::uintmax_t> ExportFolderCheck::diskFreeBytes(const fs::path& folder) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
    return static_cast<std::uintmax_t>(info.f_bavail) * static_cast<std::uintmax_t>(info.f_frsize);
}

Status ExportFolderCheck::check(const fs::path& folder, const FreeBytes& freeBytes) {
    // A folder named from the working folder (a settings file edited by hand) would put the
    // movie wherever Lumivid happened to start.
    if (folder.is_relative()) {
        return Error{ErrorDomain::fileSystem,
                     "The export folder “" + folder.string() +
                         "” in the settings is not a full path, so Lumivid can’t tell where it is. Choose a "
                         "folder with Change…",
                     "relative export folder " + folder.string()};
    }
    std::error_code made;
    fs::create_directories(folder, made);
    std::error_code looked;
    if (!fs::is_directory(folder, looked)) {
        const std::string cause = (made ? made : looked).message();
        if (fs::exists(folder, looked)) {
            return Error{ErrorDomain::fileSystem,
                         "The export folder " + quoted(folder) + " is not a folder. Choose another one with Change…",
                         folder.string()};
        }
        return Error{ErrorDomain::fileSystem,
                     "The export folder " + quoted(folder) +
                         " doesn’t exist and couldn’t be created. Choose another folder with Change…",
                     folder.string() + ": " + cause};
    }
    // Only a file really made tells: permissions, a read-only mount, a quota and the file
    // system's own refusals all show here, whoever the user is.
    auto probe = PendingFile::create(folder / "export", "");
    if (!probe) {
        const int number = probe.error().code;
        if (number == ENOSPC || number == EDQUOT) return fullDisk(folder, probe.error().describe());
        return notWritable(folder, probe.error().describe());
    }
    probe->discard();
    if (isFull(folder, freeBytes)) return fullDisk(folder, folder.string() + ": less than 1 MB free");
    return success();
}

Error ExportFolderCheck::explain(const Error& failure, const fs::path& folder, const FreeBytes& freeBytes) {
    if (!isWriteFailure(failure)) return failure;
    // The system's words survive the wrappings of the error: a disk that filled up has room
    // again by now (the unfinished file is gone), so its free space alone cannot tell.
    const std::string said = failure.describe();
    const auto says = [&said](const char* words) { return said.find(words) != std::string::npos; };
    const int code = failure.domain == ErrorDomain::ffmpeg ? -failure.code : failure.code;
    const bool systemCode = failure.domain == ErrorDomain::ffmpeg || failure.domain == ErrorDomain::fileSystem;
    if (isFull(folder, freeBytes) || (systemCode && (code == ENOSPC || code == EDQUOT)) ||
        says("No space left on device") || says("Disk quota exceeded")) {
        return fullDisk(folder, said);
    }
    if ((systemCode && (code == EROFS || code == EACCES || code == EPERM)) || says("Read-only file system") ||
        says("Permission denied")) {
        return notWritable(folder, said);
    }
    std::error_code looked;
    if (!fs::is_directory(folder, looked)) {
        return Error{ErrorDomain::fileSystem,
                     "The export folder " + quoted(folder) +
                         " is gone — it was moved or deleted during the render. Choose another folder with Change…",
                     said};
    }
    return Error{
        ErrorDomain::fileSystem,
        "Writing the file into the export folder " + quoted(folder) + " failed. Check the folder and try again.",
        failure.describe()};
}

}  // namespace lumivid
