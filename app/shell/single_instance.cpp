#include "app/shell/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include "app/log/app_log.h"
#include "app/shell/instance_folder.h"
#include "app/shell/instance_guard.h"
#include "app/shell/instance_lock.h"

namespace lumivid {

namespace {

constexpr int kConnectMs = 1000;
// Enough names for any number of stray files a user could leave there by accident.
constexpr int kMostNames = 20;

struct RequestWords {
    QByteArray request;
    QByteArray answer;
};

RequestWords wordsOf(SingleInstance::Request request) {
    switch (request) {
        case SingleInstance::Request::show: return {"show", "shown"};
        case SingleInstance::Request::toggleRecording: return {"toggle-recording", "toggled"};
    }
    return {};
}

enum class Occupant {
    nothing,
    ourSocket,
    foreign,  // not a socket, or another user's: never talked to, never removed
};

Occupant occupantOf(const QString& path, uid_t user) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Occupant::nothing : Occupant::foreign;
    if (!S_ISSOCK(info.st_mode) || info.st_uid != user) return Occupant::foreign;
    return Occupant::ourSocket;
}

QString plain(const std::string& words) { return QString::fromStdString(words); }

// The lock's holder, as the log and the message name it.
QString holderWords(const InstanceLock::Holder& holder) {
    if (holder.kind == InstanceLock::Holder::Kind::anotherProgram)
        return QStringLiteral("another program (%1, process %2)").arg(holder.name).arg(holder.pid);
    if (holder.pid > 0)
        return QStringLiteral("a process Lumivid cannot look at (%1, process %2)").arg(holder.name).arg(holder.pid);
    return QStringLiteral("a process Lumivid cannot see (in another container, say)");
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QString lockFile, QObject* parent)
    : QObject(parent),
      user_(::geteuid()),
      basePath_(socketPath),
      socketPath_(std::move(socketPath)),
      lockFile_(std::move(lockFile)) {}

SingleInstance::~SingleInstance() {
    // The clients go with the server, and each leaves the list as it goes.
    server_.reset();
}

Result<QString> SingleInstance::defaultSocketPath(const EnvironmentLookup& environment) {
    Result<QString> folder = InstanceFolder::find(environment, QDir::tempPath(), ::geteuid());
    if (!folder) return folder.error();
    return *folder + QStringLiteral("/lumivid-instance");
}

QString SingleInstance::nameAt(int n) const {
    return n == 1 ? basePath_ : basePath_ + QLatin1Char('-') + QString::number(n);
}

SingleInstance::Reply SingleInstance::ask(const QString& path, Request request) const {
    const RequestWords words = wordsOf(request);
    QLocalSocket probe;
    // Whatever listens at our name gets the room of an answer in this process and no more.
    probe.setReadBufferSize(kLongestAnswer + 1);
    probe.connectToServer(path);
    if (!probe.waitForConnected(kConnectMs)) return Reply::unreachable;
    probe.write(words.request + '\n');
    probe.waitForBytesWritten(kConnectMs);
    // A running instance answers once it has done what was asked; one whose event loop is stuck
    // accepts the connection (the system does that) but never answers. The whole answer has the
    // one wait: a peer that keeps sending without ending its line is no quicker to answer.
    const QDeadlineTimer deadline(answerMs_);
    QByteArray received;
    for (;;) {
        received += probe.read(kLongestAnswer + 1 - received.size());
        if (received.contains('\n') || received.size() > kLongestAnswer) break;
        if (deadline.hasExpired() || !probe.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
    }
    const qsizetype lineEnd = received.indexOf('\n');
    if (lineEnd >= 0 && received.left(lineEnd + 1) == words.answer + '\n') {
        probe.disconnectFromServer();
        return Reply::answered;
    }
    const bool hungUp = probe.state() == QLocalSocket::UnconnectedState;
    probe.abort();
    if (lineEnd >= 0) {
        qCWarning(shellLog) << "the running instance at" << path << "answered" << received.left(lineEnd) << "instead of"
                            << words.answer;
    } else if (received.size() > kLongestAnswer) {
        qCWarning(shellLog) << "the running instance at" << path << "answered with more than" << kLongestAnswer
                            << "bytes without ending its line: too long an answer to be ours";
    } else if (hungUp) {
        qCWarning(shellLog) << "the running instance at" << path << "hung up without answering";
    } else {
        qCWarning(shellLog) << "the running instance at" << path << "did not answer within" << answerMs_
                            << "ms: too slow";
    }
    return Reply::silent;
}

SingleInstance::Claim SingleInstance::claim() {
    const Claim bySocket = socketPath_.isEmpty() ? Claim::claimed : claimSocket();
    if (bySocket != Claim::claimed) return bySocket;
    // Taken after the socket: an instance of this session that holds them is listening
    // already, and has just been found there. So one held now is another session's, or one with
    // settings of its own.
    Claim byGuards = lockFile_.isEmpty() ? Claim::claimed : claimGuards();
    if (byGuards == Claim::claimed && !libraryFolder_.isEmpty()) byGuards = claimLibrary();
    if (byGuards != Claim::claimed) {
        // Nothing of this start is left for the next: the socket made a moment ago goes too.
        libraryWatch_.reset();
        libraryGuard_.reset();
        guardWatch_.reset();
        guard_.reset();
        lock_.reset();
        server_.reset();
        return byGuards;
    }
    if (guard_ && guard_->state() == InstanceGuard::State::held) {
        guardWatch_ = std::make_unique<QSocketNotifier>(guard_->descriptor(), QSocketNotifier::Read);
        connect(guardWatch_.get(), &QSocketNotifier::activated, this, [this] { guard_->dismissVisitors(); });
    }
    if (libraryGuard_ && libraryGuard_->state() == InstanceGuard::State::held) {
        libraryWatch_ = std::make_unique<QSocketNotifier>(libraryGuard_->descriptor(), QSocketNotifier::Read);
        connect(libraryWatch_.get(), &QSocketNotifier::activated, this, [this] { libraryGuard_->dismissVisitors(); });
    }
    return Claim::claimed;
}

SingleInstance::Claim SingleInstance::claimLibrary() {
    libraryGuard_ = std::make_unique<InstanceGuard>(InstanceGuard::nameForLibrary(libraryFolder_, user_), user_);
    const QString guardName = QLatin1Char('@') + libraryGuard_->name();
    switch (libraryGuard_->state()) {
        case InstanceGuard::State::held: return Claim::claimed;
        case InstanceGuard::State::heldByOurs:
            problem_ = QStringLiteral(
                           "Lumivid is already running on the library %1, with a settings folder of its own "
                           "(process %2). Two would change the same reels, so this one did not start. Quit that "
                           "one (or end its process) and start Lumivid again.")
                           .arg(libraryFolder_)
                           .arg(libraryGuard_->holder());
            qCWarning(shellLog).noquote() << problem_ << "It holds the library's guard" << guardName;
            return Claim::libraryInUse;
        case InstanceGuard::State::unusable:
            // The settings' guard and lock still keep a second start of these settings out.
            qCWarning(shellLog).noquote()
                << QStringLiteral(
                       "cannot have the library's guard %1 (%2); a Lumivid with other settings on the library %3 "
                       "would not be found")
                       .arg(guardName, plain(libraryGuard_->cause()), libraryFolder_);
            return Claim::claimed;
    }
    return Claim::claimed;
}

SingleInstance::Claim SingleInstance::claimGuards() {
    // The guard first: of two starts at once, the one that binds it is the one, and the other
    // finds it listening (or, in the moment between, waits for it to).
    guard_ = std::make_unique<InstanceGuard>(InstanceGuard::nameFor(lockFile_, user_), user_);
    const QString guardName = QLatin1Char('@') + guard_->name();
    if (guard_->state() == InstanceGuard::State::heldByOurs) {
        qCWarning(shellLog).noquote() << QStringLiteral(
                                             "a process of this user (%1) holds the instance guard %2 and this "
                                             "session's instance socket leads to none: it runs in another session")
                                             .arg(guard_->holder())
                                             .arg(guardName);
        return Claim::runningElsewhere;
    }
    const bool guarded = guard_->state() == InstanceGuard::State::held;
    lock_ = std::make_unique<InstanceLock>(lockFile_, user_, lockFault_);
    InstanceLock::Holder holder;
    if (lock_->state() == InstanceLock::State::heldByAnother) {
        holder = InstanceLock::holderOf(lockFile_);
        // Nobody in /proc/locks: its holder may have ended in between.
        if (holder.pid == 0) lock_ = std::make_unique<InstanceLock>(lockFile_, user_, lockFault_);
    }
    const QString withoutEither =
        QStringLiteral("Without either it cannot make sure that only one Lumivid of yours runs, so it did not start.");
    switch (lock_->state()) {
        case InstanceLock::State::held:
            if (!guarded) {
                qCWarning(shellLog).noquote()
                    << QStringLiteral(
                           "cannot have the instance guard %1 (%2); a start from another session finds "
                           "this one by the lock %3 alone")
                           .arg(guardName, plain(guard_->cause()), lockFile_);
            }
            return Claim::claimed;
        case InstanceLock::State::unusable:
            if (guarded) {
                qCWarning(shellLog).noquote()
                    << QStringLiteral(
                           "cannot use the instance lock %1 (%2); a start from another session finds this "
                           "one by the guard %3 alone")
                           .arg(lockFile_, plain(lock_->cause()), guardName);
                return Claim::claimed;
            }
            problem_ = QStringLiteral(
                           "Lumivid cannot use its lock file %1: %2. Nor can it use the socket it keeps in its "
                           "place, %3: %4. %5 Make the lock file usable (a plain file of yours, in a folder you can "
                           "write to) and start Lumivid again.")
                           .arg(lockFile_, plain(lock_->cause()), guardName, plain(guard_->cause()), withoutEither);
            qCWarning(shellLog).noquote() << problem_;
            return Claim::cannotGuard;
        case InstanceLock::State::heldByAnother: break;
    }
    if (holder.kind == InstanceLock::Holder::Kind::lumivid) {
        // A Lumivid that keeps no guard: an older one, or one in another network namespace.
        qCWarning(shellLog).noquote() << QStringLiteral(
                                             "Lumivid (process %1) holds the instance lock %2 and this session's "
                                             "instance socket leads to none: it runs in another session")
                                             .arg(holder.pid)
                                             .arg(lockFile_);
        return Claim::runningElsewhere;
    }
    const bool anotherProgram = holder.kind == InstanceLock::Holder::Kind::anotherProgram;
    if (guarded && anotherProgram) {
        // Not a Lumivid: saying that one runs would be untrue, and the guard keeps the next start out.
        qCWarning(shellLog).noquote()
            << QStringLiteral(
                   "the instance lock %1 is held by %2, not by Lumivid; a start from another session "
                   "finds this one by the guard %3 alone")
                   .arg(lockFile_, holderWords(holder), guardName);
        return Claim::claimed;
    }
    // A holder that cannot be looked at may be a Lumivid all the same (in another container, or
    // an older one without the guard): running beside it could make two.
    const QString heldBy = QStringLiteral("Lumivid's lock file %1 is held by %2, %3.")
                               .arg(lockFile_, holderWords(holder),
                                    anotherProgram ? QStringLiteral("not by Lumivid")
                                                   : QStringLiteral("which may be Lumivid running elsewhere"));
    if (guarded) {
        problem_ = heldBy + QStringLiteral(
                                " So that two do not run at once, this one did not start. End that process and "
                                "start Lumivid again.");
    } else {
        problem_ = heldBy + QStringLiteral(
                                " Nor can it use the socket it keeps in its place, %1: %2. %3 End that program (or "
                                "the one that holds the socket's name) and start Lumivid again.")
                                .arg(guardName, plain(guard_->cause()), withoutEither);
    }
    qCWarning(shellLog).noquote() << problem_;
    return Claim::cannotGuard;
}

SingleInstance::Claim SingleInstance::claimSocket() {
    for (int n = 1; n <= kMostNames; ++n) {
        socketPath_ = nameAt(n);
        const Occupant occupant = occupantOf(socketPath_, user_);
        if (occupant == Occupant::foreign) {
            qCInfo(shellLog) << "leaving alone what is at" << socketPath_
                             << "(not a socket of this user's); trying the next name";
            continue;
        }
        if (occupant == Occupant::ourSocket) {
            switch (ask(socketPath_, Request::show)) {
                case Reply::answered: return Claim::handedOver;
                case Reply::silent: return Claim::notAnswering;
                case Reply::unreachable:
                    // Nobody listens: a socket left by an instance that ended badly.
                    QFile::remove(socketPath_);
                    break;
            }
        }
        if (listen()) return Claim::claimed;
    }
    // Still the one instance as far as anyone can tell; later starts just will not find it.
    qCWarning(shellLog) << "found no usable name for the instance socket next to" << basePath_;
    return Claim::claimed;
}

SingleInstance::Delivery SingleInstance::deliver(Request request) {
    // Every name is looked at: the instance may have had to go past one it could not use.
    for (int n = 1; n <= kMostNames; ++n) {
        socketPath_ = nameAt(n);
        if (occupantOf(socketPath_, user_) != Occupant::ourSocket) continue;
        switch (ask(socketPath_, request)) {
            case Reply::answered: return Delivery::delivered;
            case Reply::silent: return Delivery::notAnswering;
            case Reply::unreachable: break;  // left by an instance that ended: the next start replaces it
        }
    }
    return Delivery::notRunning;
}

bool SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qCWarning(shellLog) << "cannot listen on" << socketPath_ << server_->errorString();
        server_.reset();
        return false;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) serve(client);
    });
    return true;
}

void SingleInstance::serve(QLocalSocket* client) {
    // Everything a client can make this instance keep is bounded: its request's bytes
    // (kLongestRequest, and Qt reads no more than one past it), its time (requestMs_) and how
    // many there are (kMostClients).
    client->setReadBufferSize(kLongestRequest + 1);
    clients_.push_back(client);
    connect(client, &QObject::destroyed, this, [this, client] { forget(client); });
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] { read(client); });
    QTimer::singleShot(requestMs_, client, [this, client] {
        if (client->state() == QLocalSocket::ConnectedState) {
            drop(client, QStringLiteral("it asked nothing within %1 ms").arg(requestMs_));
        } else {
            forget(client);
            client->abort();
            client->deleteLater();
        }
    });
    if (clients_.size() > static_cast<std::size_t>(kMostClients))
        drop(clients_.front(), QStringLiteral("more than %1 clients at once; the oldest goes").arg(kMostClients));
}

void SingleInstance::read(QLocalSocket* client) {
    // One request a connection: once answered, the client is being hung up on, and nothing it
    // sends after is read.
    if (client->state() != QLocalSocket::ConnectedState) return;
    if (!client->canReadLine()) {
        if (client->bytesAvailable() > kLongestRequest)
            drop(client, QStringLiteral("it sent more than %1 bytes without ending its line").arg(kLongestRequest));
        return;
    }
    const QByteArray line = client->readLine(kLongestRequest + 1);
    if (!line.endsWith('\n')) {
        drop(client, QStringLiteral("it sent more than %1 bytes without ending its line").arg(kLongestRequest));
        return;
    }
    if (!answer(client, line.chopped(1))) {
        forget(client);
        client->abort();
        client->deleteLater();
        return;
    }
    // The answer is a few bytes, which the system takes at once: the hang-up does not wait on
    // the client reading it.
    client->disconnectFromServer();
}

void SingleInstance::forget(QLocalSocket* client) {
    clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

void SingleInstance::drop(QLocalSocket* client, const QString& why) {
    qCWarning(shellLog).noquote() << "hung up on a client of the instance socket:" << why;
    // Out of the count at once: a burst of connections each pushes out another.
    forget(client);
    client->abort();
    client->deleteLater();
}

bool SingleInstance::answer(QLocalSocket* client, const QByteArray& line) {
    for (const Request request : {Request::show, Request::toggleRecording}) {
        const RequestWords words = wordsOf(request);
        if (line != words.request) continue;
        if (request == Request::show) {
            emit activationRequested();
        } else {
            emit toggleRecordingRequested();
        }
        client->write(words.answer + '\n');
        return true;
    }
    qCWarning(shellLog) << "ignored an unknown request on the instance socket:" << line.left(kLongestRequest);
    return false;
}

}  // namespace lumivid
