#include "pivora/install_swap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include "pivora/app_info.h"
#include "pivora/launcher_entry.h"
#include "pivora/update_log.h"
#include "pivora/update_manifest.h"

namespace pivora {

namespace {

namespace fs = std::filesystem;

fs::path pathOf(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool present(const QString& path) {
    std::error_code error;
    return fs::is_directory(fs::symlink_status(pathOf(path), error));
}

// The install's lock, held for as long as the descriptor is open: the kernel lets go of it when
// the holder dies, however it dies.
class InstallLock {
public:
    explicit InstallLock(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        descriptor_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    }
    ~InstallLock() {
        if (descriptor_ >= 0) ::close(descriptor_);
    }
    InstallLock(const InstallLock&) = delete;
    InstallLock& operator=(const InstallLock&) = delete;

    bool tryTake() { return descriptor_ >= 0 && ::flock(descriptor_, LOCK_EX | LOCK_NB) == 0; }
    bool take() {
        if (descriptor_ < 0) return false;
        while (::flock(descriptor_, LOCK_EX) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }
    // An install between its two renames lets go within moments; one stopped there never does.
    bool takeWithin(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!tryTake()) {
            if (descriptor_ < 0 || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

private:
    int descriptor_ = -1;
};

// A rename is only lasting once the folder that holds both names is on disk.
void syncFolderOf(const QString& path) {
    const int folder = ::open(QFile::encodeName(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::fsync(folder);
    ::close(folder);
}

// The copied files must be on disk before a rename makes them the application: after a power
// cut, a folder renamed in with its files' contents still in memory would be empty files.
void syncFileSystemOf(const QString& path) {
    const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    ::syncfs(folder);
    ::close(folder);
}

bool writeResult(const QString& path, const QString& outcome) {
    QDir().mkpath(QFileInfo(path).path());
    const int file = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return false;
    const QByteArray text = outcome.toUtf8() + '\n';
    const bool written = ::write(file, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::fsync(file);
    ::close(file);
    return written;
}

bool renamed(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Removes `path` and everything in it, calling `started` once the first entry is gone.
void removeTree(const fs::path& path, const std::function<void()>& started, bool& anyRemoved) {
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error))) {
        std::vector<fs::path> entries;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
            entries.push_back(it->path());
        for (const fs::path& entry : entries) removeTree(entry, started, anyRemoved);
    }
    if (fs::remove(path, error) && !std::exchange(anyRemoved, true) && started) started();
}

void removeTree(const QString& path, const std::function<void()>& started = {}) {
    bool anyRemoved = false;
    removeTree(pathOf(path), started, anyRemoved);
}

// The application folder that stood at the install path before the swap vouches for the new
// one: the same id, and every file as its maker's key signed it.
bool vouchedFor(const QString& candidate, const std::optional<AppInfo>& trusted) {
    if (!trusted || trusted->updatePublicKey.isEmpty()) return false;
    const auto info = AppInfo::read(candidate + QLatin1Char('/') + QLatin1String(AppInfo::fileName));
    return info && info->id == trusted->id && UpdateManifest::check(candidate, trusted->updatePublicKey);
}

std::optional<AppInfo> infoOf(const QString& folder) {
    return AppInfo::read(folder + QLatin1Char('/') + QLatin1String(AppInfo::fileName));
}

// The archive was made from a copy installed elsewhere: its launcher must start this one. Done
// only once the folder stands at the install path, so that up to then it is exactly what its
// maker signed.
void pointLaunchers(const InstallSwap::Places& places) {
    const Status pointed = LauncherEntry::pointAll(places.installFolder, places.installFolder, places.executable);
    if (!pointed) qCWarning(updaterLog).noquote() << pointed.error().message << pointed.error().cause;
}

// A process that has ended but not yet been collected by its parent counts as ended.
bool processAlive(qint64 pid) {
    if (pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

// With the lock held.
InstallSwap::Recovery finishLocked(const InstallSwap::Places& places) {
    using Recovery = InstallSwap::Recovery;
    const QString install = places.installFolder;
    const QString fresh = InstallSwap::newFolder(install);
    const QString old = InstallSwap::oldFolder(install);
    Recovery outcome = Recovery::nothingToDo;
    if (!present(install)) {
        // Cut short between the two renames: the new folder goes in if it is whole and the
        // maker's, else the old one goes back.
        if (present(fresh) && vouchedFor(fresh, infoOf(old)) && renamed(fresh, install)) {
            outcome = Recovery::movedIn;
        } else if (present(old) && renamed(old, install)) {
            outcome = Recovery::movedBack;
        } else {
            qCWarning(updaterLog).noquote() << "nothing whole to put at" << install;
            return Recovery::stuck;
        }
        syncFolderOf(install);
        qCWarning(updaterLog).noquote() << (outcome == Recovery::movedIn ? "finished" : "undid")
                                        << "an interrupted install at" << install;
    }
    const bool leftovers = present(fresh) || present(old);
    if (outcome == Recovery::nothingToDo && !leftovers) return outcome;
    // A swap cut short before its launcher was pointed at the install path.
    pointLaunchers(places);
    if (leftovers) {
        qCInfo(updaterLog).noquote() << "removing what an interrupted install left beside" << install;
        removeTree(fresh);
        removeTree(old);
    }
    return outcome == Recovery::nothingToDo ? Recovery::cleanedUp : outcome;
}

bool refusesExchange(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

bool swapIn(const InstallSwap::Arguments& arguments, const InstallSwap::Seam& seam) {
    const auto reached = [&seam](InstallSwap::Step step) {
        if (seam.reached) seam.reached(step);
    };
    const InstallSwap::Places& places = arguments.places;
    const QString install = places.installFolder;
    const QString fresh = InstallSwap::newFolder(install);
    const QString old = InstallSwap::oldFolder(install);
    const auto trusted = infoOf(install);
    if (!present(install) || !trusted) {
        qCWarning(updaterLog).noquote() << "no installed application at" << install;
        return false;
    }

    std::error_code error;
    fs::copy(pathOf(arguments.source), pathOf(fresh), fs::copy_options::recursive | fs::copy_options::copy_symlinks,
             error);
    if (error) {
        qCWarning(updaterLog).noquote() << "the new version couldn’t be copied beside" << install << ":"
                                        << QString::fromStdString(error.message());
        removeTree(fresh);
        return false;
    }
    syncFileSystemOf(fresh);
    // What goes in is checked where it lies, after the copy: the staged copy sat in the caches
    // folder, and only this one becomes the application.
    if (!vouchedFor(fresh, trusted)) {
        qCWarning(updaterLog).noquote() << "the copied new version differs from its signed manifest";
        removeTree(fresh);
        return false;
    }
    reached(InstallSwap::Step::copied);

    QString replaced;
    errno = 0;
    if (!seam.refuseExchange && ::renameat2(AT_FDCWD, QFile::encodeName(install).constData(), AT_FDCWD,
                                            QFile::encodeName(fresh).constData(), RENAME_EXCHANGE) == 0) {
        syncFolderOf(install);
        reached(InstallSwap::Step::exchanged);
        replaced = fresh;
    } else if (seam.refuseExchange || refusesExchange(errno)) {
        qCInfo(updaterLog).noquote() << "the file system can’t swap folders in one step; renaming twice";
        if (!renamed(install, old)) {
            removeTree(fresh);
            return false;
        }
        syncFolderOf(install);
        reached(InstallSwap::Step::movedAside);
        if (!renamed(fresh, install)) {
            renamed(old, install);
            syncFolderOf(install);
            removeTree(fresh);
            return false;
        }
        syncFolderOf(install);
        reached(InstallSwap::Step::movedIn);
        replaced = old;
    } else {
        qCWarning(updaterLog).noquote() << "the folders couldn’t be swapped:" << qt_error_string(errno);
        removeTree(fresh);
        return false;
    }
    pointLaunchers(places);
    // Installed from here on: the old folder's removal is only tidying up.
    writeResult(places.resultFile, QStringLiteral("installed"));
    removeTree(replaced, [&reached] { reached(InstallSwap::Step::removingOld); });
    return true;
}

}  // namespace

bool InstallSwap::install(const Arguments& arguments, const Seam& seam) {
    const Places& places = arguments.places;
    InstallLock lock(places.lockFile);
    if (!lock.take()) {
        writeResult(places.resultFile, QStringLiteral("failed"));
        return false;
    }
    // An earlier install cut short is finished or undone before anything else; its own mark
    // stays until then, so a kill right here still has it reported.
    if (finishLocked(places) == Recovery::stuck) {
        writeResult(places.resultFile, QStringLiteral("failed"));
        return false;
    }
    const auto incoming = infoOf(arguments.source);
    writeResult(places.resultFile, runningMark(incoming ? incoming->version : QString()));
    for (int tries = 0; processAlive(arguments.processId); ++tries) {
        if (tries >= arguments.waitTries) {
            // Never replace the folder under a program that still runs: nothing changes.
            writeResult(places.resultFile, QStringLiteral("failed"));
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const bool installed = swapIn(arguments, seam);
    if (!installed) writeResult(places.resultFile, QStringLiteral("failed"));
    // The staged version's folder goes, whatever happened.
    removeTree(QFileInfo(arguments.source).path());
    if (arguments.relaunch) {
        QProcess::startDetached(places.installFolder + QLatin1Char('/') + places.executable, {},
                                places.installFolder);
    }
    return installed;
}

QStringList InstallSwap::commandLine(const Arguments& arguments) {
    return {QString::number(arguments.processId),
            arguments.source,
            arguments.places.installFolder,
            arguments.places.executable,
            arguments.places.resultFile,
            arguments.places.lockFile,
            arguments.relaunch ? QStringLiteral("1") : QStringLiteral("0"),
            QString::number(arguments.waitTries)};
}

std::optional<InstallSwap::Arguments> InstallSwap::fromCommandLine(const QStringList& words) {
    if (words.size() != 8) return std::nullopt;
    bool pidRead = false;
    bool triesRead = false;
    Arguments arguments;
    arguments.processId = words[0].toLongLong(&pidRead);
    arguments.source = words[1];
    arguments.places = {words[2], words[3], words[4], words[5]};
    arguments.relaunch = words[6] == QLatin1String("1");
    arguments.waitTries = words[7].toInt(&triesRead);
    const bool named = std::none_of(words.begin() + 1, words.begin() + 6, [](const QString& w) { return w.isEmpty(); });
    if (!pidRead || !triesRead || !named) return std::nullopt;
    return arguments;
}

bool InstallSwap::launch(const QString& installer, const Arguments& arguments) {
    QProcess process;
    process.setProgram(installer);
    process.setArguments(commandLine(arguments));
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

bool InstallSwap::install(const Arguments& arguments) { return install(arguments, Seam{}); }

InstallSwap::Recovery InstallSwap::finishInterrupted(const Places& places) {
    const bool whole = present(places.installFolder);
    // The common start: nothing beside the install path, no lock to take.
    if (whole && !present(newFolder(places.installFolder)) && !present(oldFolder(places.installFolder)))
        return Recovery::nothingToDo;
    InstallLock lock(places.lockFile);
    if (!lock.tryTake() && (whole || !lock.takeWithin(std::chrono::seconds(10)))) return Recovery::busy;
    return finishLocked(places);
}

}  // namespace pivora

namespace pivora {

bool InstallSwap::underWay(const Places& places) {
    if (!QFileInfo::exists(places.lockFile)) return false;
    InstallLock lock(places.lockFile);
    return !lock.tryTake();
}

}  // namespace pivora
