/*
 * Decides whether a user may replace an installed application folder in place. canInstallInPlace
 * runs a chain of refusals: root, system prefixes, a caller-supplied package-ownership test,
 * read-only mounts, and write permission on the folder and its parent. It answers true only when
 * none applies. ownedByDpkg is one such test, asking dpkg-query under a five-second limit.
 */
#include "pivora/install_policy.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pivora {

namespace {

bool isSystemPrefix(const QString& path) {
    // The exact list refuses only the prefix itself, so /opt is refused but /opt/tool passes,
    // while anything under /usr/ is refused.
    static const QStringList exact{"/", "/usr", "/opt", "/bin", "/lib", "/snap"};
    static const QStringList under{"/usr/", "/snap/", "/nix/store/", "/var/lib/flatpak/"};
    if (exact.contains(path)) return true;
    return std::any_of(under.begin(), under.end(), [&path](const QString& prefix) { return path.startsWith(prefix); });
}

bool onReadOnlyMount(const QString& path) {
    struct statvfs info {};
    // A path statvfs cannot read counts as read-only, so it refuses the install.
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0) return true;
    return (info.f_flag & ST_RDONLY) != 0;
}

// The owner's write bit for the owner; the kernel's own answer for this process's user, so
// groups and access lists count; the others' bit for anyone else.
bool writableBy(const QString& path, uid_t uid) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &info) != 0) return false;
    // For the owner, the write bit must be set and, when the owner is this process's user,
    // access() must also agree.
    if (info.st_uid == uid)
        return (info.st_mode & S_IWUSR) != 0 && (uid != ::geteuid() || ::access(name.constData(), W_OK) == 0);
    if (uid == ::geteuid()) return ::access(name.constData(), W_OK) == 0;
    // Another user is judged by the others' bit alone; that user's groups are not looked up.
    return (info.st_mode & S_IWOTH) != 0;
}

}  // namespace

bool InstallPolicy::canInstallInPlace(const QString& folder, const QString& executable, uid_t uid,
                                      const std::function<bool(const QString&)>& packageOwned) {
    if (uid == 0) return false;
    // canonicalFilePath resolves links and is empty for a missing path. A link into /usr is judged
    // by its target, and a missing folder is refused.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || !QFileInfo(canonical).isDir() || isSystemPrefix(canonical)) return false;
    // A null test skips the package check.
    if (packageOwned && packageOwned(canonical + QLatin1Char('/') + executable)) return false;
    const QString parent = QFileInfo(canonical).path();
    if (onReadOnlyMount(canonical) || onReadOnlyMount(parent)) return false;
    // The swap renames the folder inside its parent, so both must be writable.
    return writableBy(canonical, uid) && writableBy(parent, uid);
}

bool InstallPolicy::ownedByDpkg(const QString& file) {
    const QString tool = QStringLiteral("/usr/bin/dpkg-query");
    if (!QFileInfo(tool).isExecutable()) return false;
    QProcess query;
    query.setStandardOutputFile(QProcess::nullDevice());
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(tool, {QStringLiteral("-S"), file});
    // A query still running after 5000 ms is killed and reaped, and the file counts as not owned.
    if (!query.waitForFinished(5000)) {
        query.kill();
        query.waitForFinished();
        return false;
    }
    // A crash counts as not owned; only a normal exit with code 0 counts as owned.
    return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0;
}

}  // namespace pivora
