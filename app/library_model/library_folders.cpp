/*
 * Locates the library and export folders and hands out names for new reel folders. root() prefers
 * an environment override, then the system Movies folder, then home. exportFolder uses the
 * setting, or root()/Exports when it is unset. chooseProjectFolder reserves a free date-and-time
 * name in a mutex-guarded set, makeProjectFolder creates it, and releaseProjectFolder drops the
 * reservation. isBeingWritten lets other code ask whether a name is still reserved.
 */
#include "app/library_model/library_folders.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "app/settings/settings_store.h"

namespace lumivid {

std::filesystem::path LibraryFolders::root() {
    // An empty value counts as unset: an empty path would make the working folder the library.
    if (const char* value = std::getenv("LUMIVID_LIBRARY_DIR"); value != nullptr && *value != '\0') {
        return std::filesystem::path(value);
    }
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty()) {
        movies = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    }
    // encodeName gives the name in the file system's own byte encoding.
    return std::filesystem::path(QFile::encodeName(movies).toStdString()) / "Lumivid";
}

std::filesystem::path LibraryFolders::exportFolder(const SettingsStore& settings) {
    const QString setting = settings.value(SettingsStore::exportFolder);
    if (!setting.isEmpty()) return exportFolderNamed(setting);
    return root() / "Exports";
}

std::filesystem::path LibraryFolders::exportFolderNamed(const QString& setting) {
    // Only "~" or "~/…" is expanded, e.g. "~/Videos" becomes the home path plus "/Videos"; "~name"
    // stays literal.
    const bool home = setting == QStringLiteral("~") || setting.startsWith(QStringLiteral("~/"));
    const QString named = home ? QDir::homePath() + setting.mid(1) : setting;
    return std::filesystem::path(QFile::encodeName(named).toStdString());
}

std::filesystem::path LibraryFolders::newProjectFolder(const QDateTime& date) {
    const Folder folder = chooseProjectFolder(date);
    (void)makeProjectFolder(folder);
    return folder;
}

std::filesystem::path LibraryFolders::chooseProjectFolder(const QDateTime& date) {
    // Local time, so the day folder (yyyy-MM-dd) and the time name (HH.mm.ss) match the user's
    // clock.
    const QDateTime local = date.toLocalTime();
    const std::string dayName = local.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string timeName = local.toString(QStringLiteral("HH.mm.ss")).toStdString();
    const Folder day = root() / dayName;
    Folder candidate = day / timeName;
    // A name handed out before may not be made yet. Taken before the disk is asked, and never
    // held locked while it answers: a scan on the main thread asks which names are taken.
    for (int counter = 2;; ++counter) {
        bool taken = false;
        {
            const std::lock_guard lock(mutex_);
            // A false second from insert means another caller already holds this name.
            taken = !beingWritten_.insert(candidate).second;
        }
        if (!taken) {
            std::error_code error;
            // symlink_status also counts a dangling link as taken, where status would follow it
            // and see nothing.
            if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, error))) return candidate;
            const std::lock_guard lock(mutex_);
            // Something is already on disk under this name, so the reservation is given back and
            // the next name is tried.
            beingWritten_.erase(candidate);
        }
        // Later tries add a counter: "HH.mm.ss-2", then "-3", and so on.
        candidate = day / (timeName + "-" + std::to_string(counter));
    }
}

Status LibraryFolders::makeProjectFolder(const Folder& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return success();
    // create_directories can succeed while the path is a file, which is reported as ENOTDIR.
    const int code = error ? error.value() : ENOTDIR;
    const std::string cause = error ? error.message() : std::string("not a folder");
    return Error::fromLibrary(ErrorDomain::fileSystem, code, "The reel’s folder couldn’t be made.",
                              folder.string() + ": " + cause);
}

void LibraryFolders::releaseProjectFolder(const Folder& folder) {
    const std::lock_guard lock(mutex_);
    beingWritten_.erase(folder);
}

bool LibraryFolders::isBeingWritten(const Folder& folder) const {
    const std::lock_guard lock(mutex_);
    return beingWritten_.contains(folder);
}

}  // namespace lumivid
