#include "app/shell/instance_guard.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <thread>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

namespace lumivid {

namespace {

// A name that is taken but not listened on is a start caught between bind and listen, or a
// holder on its way out: looked at again this often, this long apart, before it counts as
// another's.
constexpr int kLooks = 10;
constexpr std::chrono::milliseconds kBetweenLooks{20};
// A holder whose queue stays full this long takes no visitors.
constexpr timeval kConnectWait{1, 0};

std::string guardCause(const std::string& what, int error) { return what + " (" + std::strerror(error) + ")"; }

struct AbstractAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

AbstractAddress abstractAddress(const QByteArray& name) {
    AbstractAddress abstract;
    abstract.address.sun_family = AF_UNIX;
    // sun_path[0] stays 0: the abstract namespace. The name is as long as the length says, with
    // no end mark.
    const std::size_t bytes = std::min(static_cast<std::size_t>(name.size()), sizeof abstract.address.sun_path - 1);
    std::memcpy(abstract.address.sun_path + 1, name.constData(), bytes);
    abstract.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + bytes);
    return abstract;
}

// The folder as every session names it: through the same links to the same place, whether or
// not it has been made yet.
QString settledFolder(const QString& folder) {
    QString rest;
    QFileInfo existing(QDir::cleanPath(QDir(folder).absolutePath()));
    while (!existing.exists() && !existing.isRoot()) {
        rest = QLatin1Char('/') + existing.fileName() + rest;
        existing = QFileInfo(existing.path());
    }
    const QString settled = existing.canonicalFilePath();
    return (settled.isEmpty() ? existing.absoluteFilePath() : settled) + rest;
}

}  // namespace

InstanceGuard::InstanceGuard(const QString& name, uid_t user) : name_(name) {
    const AbstractAddress abstract = abstractAddress(name.toUtf8());
    const auto* address = reinterpret_cast<const sockaddr*>(&abstract.address);
    for (int look = 0; look < kLooks; ++look) {
        if (look > 0) std::this_thread::sleep_for(kBetweenLooks);
        UniqueFd own(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!own) {
            cause_ = guardCause("no socket could be made", errno);
            return;
        }
        if (::bind(own.get(), address, abstract.length) == 0) {
            if (::listen(own.get(), kQueue) != 0) {
                cause_ = guardCause("its socket cannot listen", errno);
                return;
            }
            listener_ = std::move(own);
            state_ = State::held;
            return;
        }
        if (errno != EADDRINUSE) {
            cause_ = guardCause("the name cannot be taken", errno);
            return;
        }
        // Taken: whose it is is what the listener's credentials say once connected.
        UniqueFd visit(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!visit) {
            cause_ = guardCause("no socket could be made", errno);
            return;
        }
        ::setsockopt(visit.get(), SOL_SOCKET, SO_SNDTIMEO, &kConnectWait, sizeof kConnectWait);
        if (::connect(visit.get(), address, abstract.length) != 0) {
            if (errno == ECONNREFUSED) continue;
            cause_ = guardCause("the name is taken by a process that lets nobody in", errno);
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(visit.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            cause_ = guardCause("the name is taken by a process that cannot be told", errno);
            return;
        }
        holder_ = peer.pid;
        if (peer.uid == user) {
            state_ = State::heldByOurs;
            return;
        }
        cause_ = "the name is taken by a process of another user (uid " + std::to_string(peer.uid) + ", process " +
                 std::to_string(peer.pid) + ")";
        return;
    }
    cause_ = "the name is taken by a socket that nobody listens on";
}

void InstanceGuard::dismissVisitors() const {
    if (!listener_) return;
    for (;;) {
        const int visitor = ::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC);
        if (visitor >= 0) {
            ::close(visitor);
        } else if (errno != EINTR) {
            return;
        }
    }
}

QString InstanceGuard::nameForLibrary(const QString& libraryFolder, uid_t user) {
    const QByteArray folder = settledFolder(libraryFolder).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumivid-library-%1-%2").arg(user).arg(QString::fromLatin1(hash));
}

QString InstanceGuard::nameFor(const QString& lockFile, uid_t user) {
    const QByteArray folder = settledFolder(QFileInfo(lockFile).path()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("lumivid-guard-%1-%2").arg(user).arg(QString::fromLatin1(hash));
}

}  // namespace lumivid
