#include "app/shell/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>

#include "app/log/app_log.h"
#include "app/shell/instance_folder.h"

namespace lumivid {

namespace {

constexpr int kConnectMs = 1000;
// Enough names for any number of stray files a user could leave there by accident.
constexpr int kMostNames = 20;
// Longer than any request: a client that sends more without ending its line is not ours.
constexpr qsizetype kLongestRequest = 64;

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

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), user_(::geteuid()), basePath_(socketPath), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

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
    probe.connectToServer(path);
    if (!probe.waitForConnected(kConnectMs)) return Reply::unreachable;
    probe.write(words.request + '\n');
    probe.waitForBytesWritten(kConnectMs);
    // A running instance answers once it has done what was asked; one whose event loop is stuck
    // accepts the connection (the system does that) but never answers.
    while (!probe.canReadLine() && probe.waitForReadyRead(answerMs_)) {
    }
    const bool answered = probe.canReadLine() && probe.readLine() == words.answer + '\n';
    probe.disconnectFromServer();
    if (answered) return Reply::answered;
    qCWarning(shellLog) << "the running instance at" << path << "did not answer within" << answerMs_ << "ms";
    return Reply::silent;
}

SingleInstance::Claim SingleInstance::claim() {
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
    connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
    connect(client, &QLocalSocket::readyRead, this, [this, client] {
        while (client->canReadLine()) {
            if (!answer(client, client->readLine().chopped(1))) {
                client->abort();
                return;
            }
        }
        if (client->bytesAvailable() > kLongestRequest) {
            qCWarning(shellLog) << "ignored" << client->bytesAvailable()
                                << "bytes on the instance socket that are no request of ours";
            client->abort();
        }
    });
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
