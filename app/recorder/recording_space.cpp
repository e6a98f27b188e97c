/*
 * Checks whether the library folder can take a recording and words each refusal for the user.
 * freeSpaceOn reads the free bytes of the nearest existing folder. cannotRecordInto makes the
 * folder, then tests in turn that it is a folder, that it is writable and that it has room above a
 * floor. Each refusal goes through refusal(), which pairs cannotWriteMessage's sentence with a
 * technical cause; unansweredDisk words a timeout the same way.
 */
#include "app/recorder/recording_space.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <QDir>

#include "app/settings/path_display.h"

namespace lumivid {

namespace fs = std::filesystem;

// fs::space fails on a path that does not exist yet, such as a library folder not made, so the
// loop climbs to the nearest ancestor that exists. An error from exists reads as false and also
// climbs.
std::optional<std::uint64_t> freeSpaceOn(const fs::path& path) {
    std::error_code error;
    fs::path existing = path;
    while (!existing.empty() && !fs::exists(existing, error)) {
        // The root's parent is itself ("/" gives "/"), so the climb ends there.
        if (existing == existing.parent_path()) break;
        existing = existing.parent_path();
    }
    // A relative path that climbed to nothing is measured at the current folder.
    const fs::space_info space = fs::space(existing.empty() ? fs::path(".") : existing, error);
    if (error) return std::nullopt;
    return static_cast<std::uint64_t>(space.available);
}

// Sizes are truncated, not rounded: 12.7e9 gives "12 GB", 1.43e9 gives "1.4 GB" and 312.9e6 gives
// "312 MB".
QString sizeInWords(std::uint64_t bytes) {
    constexpr double kMB = 1e6;
    constexpr double kGB = 1e9;
    if (bytes >= 10 * kGB) return QStringLiteral("%1 GB").arg(static_cast<long long>(bytes / kGB));
    if (bytes >= kGB) return QStringLiteral("%1 GB").arg(static_cast<double>(bytes) / kGB, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(static_cast<long long>(static_cast<double>(bytes) / kMB));
}

bool isDiskFull(const Error& error) {
    // FFmpeg hands errno back negated.
    const bool numbered = error.domain == ErrorDomain::ffmpeg || error.domain == ErrorDomain::fileSystem;
    // A quota exceeded counts as full too, and either sign of the code is accepted.
    return numbered && (error.code == ENOSPC || error.code == -ENOSPC || error.code == EDQUOT || error.code == -EDQUOT);
}

QString shownPath(const fs::path& path) {
    return abbreviatedPath(QString::fromStdString(path.lexically_normal().string()), QDir::homePath());
}

QString cannotWriteMessage(const fs::path& root, const QString& reason) {
    return QStringLiteral("Lumivid can’t write to %1: %2.").arg(shownPath(root), reason);
}

namespace {

const QString kFull = QStringLiteral("the disk is full");
const QString kReadOnly = QStringLiteral("it is read-only");
const QString kMissing = QStringLiteral("the folder is missing");

// The user's sentence and the cause, "root: cause", are kept apart in the Error.
Error refusal(const fs::path& root, const QString& reason, int code, const std::string& cause) {
    return Error::fromLibrary(ErrorDomain::fileSystem, code, cannotWriteMessage(root, reason).toStdString(),
                              root.string() + ": " + cause);
}

}  // namespace

std::optional<Error> cannotRecordInto(const fs::path& root, const FreeSpaceProbe& freeSpace, std::uint64_t floorBytes) {
    std::error_code made;
    fs::create_directories(root, made);
    std::error_code ignored;
    // If the folder already existed, `made` stays clear. A path that is not a folder, with no
    // error from making it, gets ENOTDIR and the "missing" reason.
    if (!fs::is_directory(root, ignored)) {
        const int code = made ? made.value() : ENOTDIR;
        const std::string cause = made ? made.message() : "not a folder";
        if (code == ENOSPC || code == EDQUOT) return refusal(root, kFull, code, cause);
        if (code == EROFS) return refusal(root, kReadOnly, code, cause);
        // A library that is not there and cannot be made (an unplugged drive, a folder in the way).
        return refusal(root, kMissing, code, cause);
    }
    // Writing files inside the folder needs both write and search permission. errno is read at
    // once, and any denial is told as read-only.
    if (::access(root.c_str(), W_OK | X_OK) != 0) {
        const int code = errno;
        return refusal(root, kReadOnly, code, std::error_code(code, std::generic_category()).message());
    }
    // With no probe or no readable size, the floor is not checked. Only a known value under it
    // refuses: 300e6 free under a floor of 500e6 reads "the disk is full (300 MB free; a recording
    // needs at least 500 MB)".
    const std::optional<std::uint64_t> free = freeSpace ? freeSpace(root) : std::nullopt;
    if (free && *free < floorBytes) {
        const QString reason = QStringLiteral("the disk is full (%1 free; a recording needs at least %2)")
                                   .arg(sizeInWords(*free), sizeInWords(floorBytes));
        return refusal(root, reason, ENOSPC,
                       std::to_string(*free) + " bytes free, under the floor of " + std::to_string(floorBytes));
    }
    return std::nullopt;
}

Error unansweredDisk(const fs::path& root, std::int64_t waitedMs) {
    // Rounds up to whole seconds: 3000 gives 3, 2500 gives 3, and 1 gives 1, which takes the
    // singular wording.
    const std::int64_t seconds = (waitedMs + 999) / 1000;
    const QString reason = seconds == 1 ? QStringLiteral("the disk didn’t answer within a second")
                                        : QStringLiteral("the disk didn’t answer within %1 seconds").arg(seconds);
    return refusal(root, reason, ETIMEDOUT,
                   "no answer about the folder and its free space within " + std::to_string(waitedMs) + " ms");
}

}  // namespace lumivid
