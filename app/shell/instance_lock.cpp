#include "app/shell/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/settings/settings_store.h"

namespace lumivid {

InstanceLock::InstanceLock(const QString& file) : file_(file) {
    if (!QDir().mkpath(QFileInfo(file).path())) {
        cause_ = "its folder could not be made";
        return;
    }
    // Read-only is enough for flock, and a lock file someone made read-only still works. Never
    // through a link, and without waiting: a FIFO opened to read would wait for a writer.
    descriptor_ = ::open(QFile::encodeName(file).constData(),
                         O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
    if (descriptor_ < 0) {
        cause_ = std::string("open: ") + std::strerror(errno);
        return;
    }
    struct stat info {};
    if (::fstat(descriptor_, &info) != 0 || !S_ISREG(info.st_mode)) {
        cause_ = "not a regular file";
        ::close(std::exchange(descriptor_, -1));
        return;
    }
    if (::flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        state_ = State::heldByAnother;
    } else {
        cause_ = std::string("flock: ") + std::strerror(errno);
    }
    ::close(std::exchange(descriptor_, -1));
}

InstanceLock::~InstanceLock() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

QString InstanceLock::defaultFile() {
    // Beside the settings rather than in the library: the settings folder is the user's own in
    // every session (it follows the home folder, not the session), it is there and writable
    // whenever Lumivid runs at all, and the library's default place is read from it too
    // (user-dirs.dirs), so one lock there keeps one instance on the library, the settings and the
    // hot key alike. The library may sit on a removable or network disk that is absent, read-only
    // or without working locks, and a lock inside it would let two instances of the user run
    // side by side on two libraries, fighting over one settings file and one hot key.
    const QFileInfo settings(SettingsStore::defaultFiles().constFirst());
    return settings.path() + QLatin1Char('/') + settings.completeBaseName() + QStringLiteral(".lock");
}

}  // namespace lumivid
