/*
 * Chooses the private folder for the instance socket. The first choice is XDG_RUNTIME_DIR, when it
 * is set, non-empty and private. Otherwise it is a per-user folder under the temporary folder,
 * made with mode 0700 when absent. Either candidate must pass checkPrivate. That check opens the
 * folder without following links and checks the open descriptor's owner and mode, so a link or
 * another user's folder is refused rather than changed.
 */
#include "app/shell/instance_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QFile>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

Error notPrivate(const QString& folder, const std::string& why) {
    return Error{ErrorDomain::fileSystem,
                 (QStringLiteral("The folder ") + folder + QStringLiteral(" is not yours alone.")).toStdString(), why};
}

}  // namespace

Status InstanceFolder::checkPrivate(const QString& folder, uid_t user) {
    // Opened without following a link, then looked at through the open descriptor: what is
    // checked is what is there.
    const int descriptor = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // O_NOFOLLOW makes a final symbolic link fail here, and O_DIRECTORY does the same for a plain
    // file.
    if (descriptor < 0) return notPrivate(folder, std::string("not a folder itself: ") + std::strerror(errno));
    struct stat info {};
    const int looked = ::fstat(descriptor, &info);
    ::close(descriptor);
    if (looked != 0) return notPrivate(folder, std::string("fstat: ") + std::strerror(errno));
    if (info.st_uid != user)
        return notPrivate(folder, "owned by user " + std::to_string(info.st_uid) + ", not " + std::to_string(user));
    // Any group or other permission bit refuses the folder: 0700 passes, while 0750 fails and is
    // reported as "mode 750".
    if ((info.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%03o", static_cast<unsigned>(info.st_mode & 0777));
        return notPrivate(folder, std::string("mode ") + mode + ", others may use it");
    }
    return success();
}

Result<QString> InstanceFolder::find(const EnvironmentLookup& environment, const QString& temporaryFolder,
                                     uid_t user) {
    // An unset or empty variable goes straight to the fallback; a set but non-private one is only
    // logged.
    if (const std::optional<std::string> runtime = environment("XDG_RUNTIME_DIR"); runtime && !runtime->empty()) {
        const QString folder = QFile::decodeName(QByteArray::fromStdString(*runtime));
        const Status usable = checkPrivate(folder, user);
        if (usable) return folder;
        qCInfo(shellLog).noquote() << "not using XDG_RUNTIME_DIR for the instance socket:"
                                   << QString::fromStdString(usable.error().cause);
    }
    const QString folder = temporaryFolder + QStringLiteral("/lumivid-") + QString::number(user);
    // EEXIST is accepted because an existing folder is still checked below; its mode is never
    // changed.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return Error{ErrorDomain::fileSystem,
                     (QStringLiteral("The folder ") + folder + QStringLiteral(" could not be made.")).toStdString(),
                     std::string("mkdir: ") + std::strerror(errno)};
    Status usable = checkPrivate(folder, user);
    if (!usable) return usable.error();
    return folder;
}

}  // namespace lumivid
