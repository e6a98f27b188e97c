/*
 * Moves an item into the freedesktop.org trash and puts a trashed item back. moveToTrash first
 * checks that the item exists and makes the home trash's "files" and "info" folders. A path that
 * survives the round trip through a QString goes through Qt and is then checked. Any other path is
 * moved here by its bytes: reserveRecord claims a ".trashinfo" record under a free name, and then
 * the item is renamed to the matching name in "files". restore renames the item back and drops its
 * record.
 */
#include "platform/desktop/freedesktop_trash.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/common/platform_log.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// These two convert between bytes and a QString through QFile's name encoding; qtNamesExactly
// compares a path with its round trip through both.
QString qtPath(const fs::path& path) { return QFile::decodeName(QByteArray::fromStdString(path.native())); }
fs::path bytePath(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

// Whether Qt's file functions would reach this very file: a name that is not valid UTF-8 comes
// back from a QString with other bytes.
bool qtNamesExactly(const fs::path& path) { return bytePath(qtPath(path)) == path; }

// Logs the cause with the path and returns an error whose user text is fixed, while its detail
// carries the cause.
Error cannotTrash(const fs::path& path, const std::string& cause) {
    qCWarning(lcPlatform, "not moved to the trash: %s: %s", cause.c_str(), path.c_str());
    return {ErrorDomain::platform, "The item couldn’t be moved to the Trash.", cause + ": " + path.string()};
}

// A trashed item lives in "<trash>/files/<name>" with its record in "<trash>/info/<name>.trashinfo".
fs::path recordOf(const fs::path& trashedPath) {
    // ".../Trash/files/clip.mov" gives ".../Trash/info/clip.mov.trashinfo".
    fs::path record = trashedPath.parent_path().parent_path() / "info" / trashedPath.filename();
    record += ".trashinfo";
    return record;
}

bool present(const fs::path& path) {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling symlink counts as present; a failed
    // status counts as absent.
    return fs::exists(fs::symlink_status(path, ignored));
}

Result<fs::path> moveWithQt(const fs::path& path) {
    const QFileInfo item(qtPath(path));
    QString trashedPath;
    if (!QFile::moveToTrash(item.absoluteFilePath(), &trashedPath)) return cannotTrash(path, "moveToTrash refused");

    // Trusted only when the item is really in a trash's files folder, with its record.
    const QFileInfo landed(trashedPath);
    // The item must exist where Qt says it went, sit in a folder named "files", have a record
    // beside it, and be gone from its old place.
    const bool inTrash = landed.exists() && landed.absoluteDir().dirName() == "files" &&
                         present(recordOf(bytePath(landed.absoluteFilePath()))) &&
                         !QFileInfo::exists(item.absoluteFilePath());
    if (!inTrash) {
        // When the item was moved somewhere wrong and its old name is still free, it goes back
        // there before the failure is returned.
        if (landed.exists() && !QFileInfo::exists(item.absoluteFilePath()))
            QDir().rename(landed.absoluteFilePath(), item.absoluteFilePath());
        return cannotTrash(path, "moved to an unexpected place: " + trashedPath.toStdString());
    }
    return bytePath(landed.absoluteFilePath());
}

// Claims "<info>/<name>.trashinfo" for the first free name (the record is made exclusively, so
// two programs trashing at once never share a name) and writes it.
Result<fs::path> reserveRecord(const fs::path& trash, const fs::path& original) {
    const std::string name = original.filename().native();
    // Path holds the original's bytes, percent-encoded except "/", so non-UTF-8 names survive;
    // DeletionDate is local time with no zone.
    const QByteArray record =
        "[Trash Info]\nPath=" + QByteArray::fromStdString(original.native()).toPercentEncoding("/") +
        "\nDeletionDate=" + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toUtf8() +
        "\n";
    // Candidate names are "clip.mov", then "clip.mov.2" up to "clip.mov.9999". A name taken in
    // "files", or one whose record already exists, is passed over.
    for (int n = 1; n < 10000; ++n) {
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        if (present(trash / "files" / candidate)) continue;
        const fs::path info = trash / "info" / (candidate + ".trashinfo");
        // O_EXCL makes the create fail with EEXIST when the record exists already, and the loop
        // then tries the next name.
        const int fd = ::open(info.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return cannotTrash(original, "cannot write " + info.string() + ": " + std::strerror(errno));
        }
        // A short write counts as a failure, and the partial record is removed.
        const bool written = ::write(fd, record.constData(), std::size_t(record.size())) == record.size();
        ::close(fd);
        if (!written) {
            std::error_code ignored;
            fs::remove(info, ignored);
            return cannotTrash(original, "cannot write " + info.string());
        }
        return trash / "files" / candidate;
    }
    return cannotTrash(original, "no free name in the trash");
}

Result<fs::path> moveByBytes(const fs::path& path) {
    std::error_code error;
    // The record's Path must be absolute, so a relative path such as "a/../b.mov" becomes
    // "<cwd>/b.mov".
    const fs::path original = fs::absolute(path, error).lexically_normal();
    if (error) return cannotTrash(path, error.message());
    const fs::path trash = bytePath(FreedesktopTrash::homeTrash());
    auto target = reserveRecord(trash, original);
    if (!target) return target.error();
    // The record already exists here. If the rename fails, the record is removed so that no record
    // is left without its item.
    fs::rename(original, *target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(recordOf(*target), ignored);
        // Another disk than the home trash's: its own trash is not looked for here.
        return cannotTrash(path, "rename into the trash failed: " + error.message());
    }
    return *target;
}

}  // namespace

QString FreedesktopTrash::homeTrash() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as is an empty one.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) dataHome = QDir::homePath() + "/.local/share";
    return QDir::cleanPath(dataHome + "/Trash");
}

Result<fs::path> FreedesktopTrash::moveToTrash(const fs::path& path) {
    if (!present(path)) return cannotTrash(path, "no such item");
    const QString trash = homeTrash();
    if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info"))
        return cannotTrash(path, "cannot create " + trash.toStdString());
    // Both folders exist by this point, whichever route is taken.
    return qtNamesExactly(path) ? moveWithQt(path) : moveByBytes(path);
}

Status FreedesktopTrash::restore(const fs::path& trashedPath, const fs::path& originalPath) {
    if (!present(trashedPath))
        return Error{ErrorDomain::platform, "The item is no longer in the Trash.", trashedPath.string()};
    if (present(originalPath))
        return Error{ErrorDomain::platform, "An item with the same name is already there.", originalPath.string()};
    std::error_code error;
    // The original's folder may have been removed since the item was trashed, so it is made again.
    fs::create_directories(originalPath.parent_path(), error);
    if (error)
        return Error{ErrorDomain::platform, "The item couldn’t be put back.",
                     "cannot create " + originalPath.parent_path().string() + ": " + error.message()};
    fs::rename(trashedPath, originalPath, error);
    if (error)
        return Error{ErrorDomain::platform, "The item couldn’t be put back.",
                     "rename failed: " + trashedPath.string() + ": " + error.message()};
    // A record that cannot be removed does not fail the restore, because the item is already back.
    fs::remove(recordOf(trashedPath), error);
    return success();
}

}  // namespace lumivid
