#include "app/shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/settings/settings_store.h"

namespace lumivid {

namespace {

std::string lockCause(const char* what, int error) { return std::string(what) + " (" + std::strerror(error) + ")"; }

// What is at the lock's place instead of a plain file, in the words of the log and the message.
std::string notAPlainFile(mode_t mode) {
    if (S_ISLNK(mode)) return "it is a symbolic link";
    if (S_ISDIR(mode)) return "it is a folder";
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO)";
    if (S_ISSOCK(mode)) return "it is a socket";
    return "it is a device, not a plain file";
}

std::string ownedByAnother(uid_t user) { return "it belongs to another user (uid " + std::to_string(user) + ")"; }

// The file a link in /proc names, without the mark the kernel adds once that file is replaced
// (an update installed while the program runs is still the same program).
std::string linkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) return {};
    std::string path(target, static_cast<std::size_t>(length));
    constexpr std::string_view kReplaced = " (deleted)";
    if (path.ends_with(kReplaced)) path.resize(path.size() - kReplaced.size());
    return path;
}

struct LockEntry {
    pid_t pid = 0;
    bool sameDevice = false;
};

// The flocks on the file `info` describes, as /proc/locks lists them: "1: FLOCK ADVISORY WRITE
// <pid> <major>:<minor>:<inode> 0 EOF", the device in hexadecimal. Some file systems (overlays,
// subvolumes) show another device there than stat does, so the inode alone also counts, below
// an entry of the same device.
std::vector<LockEntry> flocksOn(const struct stat& info) {
    std::vector<LockEntry> entries;
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string number, kind, mode, access, place;
        long pid = 0;
        if (!(words >> number >> kind) || kind == "->") continue;  // "->": a waiter, not a holder
        if (kind != "FLOCK" || !(words >> mode >> access >> pid >> place)) continue;
        unsigned int major = 0;
        unsigned int minor = 0;
        unsigned long inode = 0;
        if (std::sscanf(place.c_str(), "%x:%x:%lu", &major, &minor, &inode) != 3 || inode != info.st_ino) continue;
        entries.push_back({static_cast<pid_t>(pid), major == ::major(info.st_dev) && minor == ::minor(info.st_dev)});
    }
    return entries;
}

InstanceLock::Holder describeHolder(pid_t pid) {
    InstanceLock::Holder holder;
    // 0 (or less): a process in another PID namespace, which this one cannot see.
    if (pid <= 0) return holder;
    holder.pid = pid;
    const std::string folder = "/proc/" + std::to_string(pid);
    std::ifstream comm(folder + "/comm");
    std::string name;
    if (std::getline(comm, name)) holder.name = QString::fromStdString(name);
    const std::string program = linkTarget(folder + "/exe");
    if (program.empty()) return holder;  // another user's process, or one that has just ended
    holder.kind = program == linkTarget("/proc/self/exe") ? InstanceLock::Holder::Kind::lumivid
                                                          : InstanceLock::Holder::Kind::anotherProgram;
    return holder;
}

}  // namespace

InstanceLock::InstanceLock(const QString& file, uid_t owner, Fault fault) : file_(file) { take(owner, fault); }

void InstanceLock::take(uid_t owner, Fault fault) {
    if (!QDir().mkpath(QFileInfo(file_).path())) {
        cause_ = "its folder cannot be made";
        return;
    }
    const QByteArray path = QFile::encodeName(file_);
    // Looked at before it is opened: opening a device may do something to it, and a FIFO opened
    // to read would wait for a writer. Looked at again once open, since it may be replaced
    // between the two.
    struct stat found {};
    const bool exists = ::lstat(path.constData(), &found) == 0;
    if (exists && !S_ISREG(found.st_mode)) {
        cause_ = notAPlainFile(found.st_mode);
        return;
    }
    if (exists && found.st_uid != owner) {
        cause_ = ownedByAnother(found.st_uid);
        return;
    }
    // Read-only is enough for flock, and a lock file someone made read-only still works.
    UniqueFd opened;
    if (!exists && fault.at == Fault::At::making) {
        errno = fault.error;
    } else {
        opened.reset(
            ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600));
    }
    if (!opened) {
        const int error = errno;
        if (error == ELOOP) {
            cause_ = notAPlainFile(S_IFLNK);
        } else if (!exists && (error == EACCES || error == EPERM || error == EROFS)) {
            cause_ = lockCause("it cannot be made: its folder is read-only", error);
        } else {
            cause_ = lockCause(exists ? "it cannot be opened" : "it cannot be made", error);
        }
        return;
    }
    struct stat info {};
    if (::fstat(opened.get(), &info) != 0) {
        cause_ = lockCause("it cannot be looked at", errno);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        cause_ = notAPlainFile(info.st_mode);
        return;
    }
    if (info.st_uid != owner) {
        cause_ = ownedByAnother(info.st_uid);
        return;
    }
    int locked = -1;
    if (fault.at == Fault::At::locking) {
        errno = fault.error;
    } else {
        locked = ::flock(opened.get(), LOCK_EX | LOCK_NB);
    }
    if (locked == 0) {
        descriptor_ = std::move(opened);
        state_ = State::held;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        state_ = State::heldByAnother;
    } else if (error == ENOLCK) {
        cause_ = lockCause("the disk it is on does not support locks", error);
    } else {
        cause_ = lockCause("it cannot be locked", error);
    }
}

InstanceLock::Holder InstanceLock::holderOf(const QString& file) {
    struct stat info {};
    if (::lstat(QFile::encodeName(file).constData(), &info) != 0) return {};
    const std::vector<LockEntry> entries = flocksOn(info);
    const bool anyOnTheDevice =
        std::any_of(entries.begin(), entries.end(), [](const LockEntry& entry) { return entry.sameDevice; });
    Holder found;
    for (const LockEntry& entry : entries) {
        if (anyOnTheDevice && !entry.sameDevice) continue;
        const Holder holder = describeHolder(entry.pid);
        // A Lumivid among the holders decides; else the first that could be told.
        if (holder.kind == Holder::Kind::lumivid) return holder;
        if (found.kind == Holder::Kind::unknown && (holder.kind != Holder::Kind::unknown || found.pid == 0))
            found = holder;
    }
    return found;
}

QString InstanceLock::defaultFile() {
    // Beside the settings rather than in the library: the settings folder is the user's own in
    // every session (it follows the home folder, not the session), it is there whenever Lumivid
    // runs at all (where the file cannot be used, InstanceGuard stands in for it), and the
    // library's default place is read from it too (user-dirs.dirs), so one lock there keeps one
    // instance on the library, the settings and the hot key alike. The library may sit on a
    // removable or network disk that is absent, read-only or without working locks, and a lock
    // inside it would let two instances of the user run side by side on two libraries, fighting
    // over one settings file and one hot key.
    const QFileInfo settings(SettingsStore::defaultFiles().constFirst());
    return settings.path() + QLatin1Char('/') + settings.completeBaseName() + QStringLiteral(".lock");
}

}  // namespace lumivid
