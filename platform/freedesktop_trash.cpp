/*
 * Moves items into the freedesktop.org home trash with QFile::moveToTrash and puts them back.
 * moveToTrash creates the trash folders and lets Qt move the item. It accepts the result only when
 * the item sits in a folder named files with its .trashinfo record and has left its old place;
 * otherwise it moves the item back when it can and fails. restore renames the item back and then
 * deletes its record.
 */
#include "platform/freedesktop_trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/platform_log.h"

namespace lumivid {

namespace {

Error cannotTrash(const QString& path, const std::string& cause) {
    qCWarning(lcPlatform, "not moved to the trash: %s: %s", cause.c_str(), qUtf8Printable(path));
    return {ErrorDomain::platform, "The item couldn’t be moved to the Trash.", cause + ": " + path.toStdString()};
}

// A trashed item lives in "<trash>/files/<name>" with its record in "<trash>/info/<name>.trashinfo".
QString recordOf(const QString& trashedPath) {
    const QFileInfo item(trashedPath);
    // For example, "~/.local/share/Trash/files/clip.mp4" has its record at
    // "~/.local/share/Trash/info/clip.mp4.trashinfo".
    return QDir(item.absolutePath() + "/../info").absoluteFilePath(item.fileName() + ".trashinfo");
}

}  // namespace

QString FreedesktopTrash::homeTrash() {
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An empty or relative XDG_DATA_HOME is ignored in favour of ~/.local/share.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) dataHome = QDir::homePath() + "/.local/share";
    return QDir::cleanPath(dataHome + "/Trash");
}

Result<QString> FreedesktopTrash::moveToTrash(const QString& path) {
    const QFileInfo item(path);
    // isSymLink lets a link whose target is gone, for which exists() is false, still be trashed.
    if (!item.exists() && !item.isSymLink()) return cannotTrash(path, "no such item");
    const QString trash = homeTrash();
    if (!QDir().mkpath(trash + "/files") || !QDir().mkpath(trash + "/info"))
        return cannotTrash(path, "cannot create " + trash.toStdString());
    QString trashedPath;
    if (!QFile::moveToTrash(item.absoluteFilePath(), &trashedPath)) return cannotTrash(path, "moveToTrash refused");

    // Trusted only when the item is really in a trash's files folder, with its record.
    const QFileInfo landed(trashedPath);
    const bool inTrash = landed.exists() && landed.absoluteDir().dirName() == "files" &&
                         QFileInfo::exists(recordOf(trashedPath)) && !QFileInfo::exists(item.absoluteFilePath());
    if (!inTrash) {
        // Moved back only when the old place is still free, so nothing there is overwritten.
        if (landed.exists() && !QFileInfo::exists(item.absoluteFilePath()))
            QDir().rename(landed.absoluteFilePath(), item.absoluteFilePath());
        return cannotTrash(path, "moved to an unexpected place: " + trashedPath.toStdString());
    }
    return landed.absoluteFilePath();
}

Status FreedesktopTrash::restore(const QString& trashedPath, const QString& originalPath) {
    const QFileInfo trashed(trashedPath);
    if (!trashed.exists() && !trashed.isSymLink())
        return Error{ErrorDomain::platform, "The item is no longer in the Trash.", trashedPath.toStdString()};
    const QFileInfo original(originalPath);
    // Refuses to replace anything at the original place, a dangling link included.
    if (original.exists() || original.isSymLink())
        return Error{ErrorDomain::platform, "An item with the same name is already there.", originalPath.toStdString()};
    if (!QDir().mkpath(original.absolutePath()))
        return Error{ErrorDomain::platform, "The item couldn’t be put back.",
                     "cannot create " + original.absolutePath().toStdString()};
    if (!QDir().rename(trashed.absoluteFilePath(), original.absoluteFilePath()))
        return Error{ErrorDomain::platform, "The item couldn’t be put back.",
                     "rename failed: " + trashedPath.toStdString()};
    // The record is removed only after the item is back; a failed removal is ignored.
    QFile::remove(recordOf(trashed.absoluteFilePath()));
    return success();
}

}  // namespace lumivid
