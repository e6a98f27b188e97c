#include "app/shell/single_instance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

constexpr int kConnectMs = 1000;
// Enough names for any number of stray files a user could leave there by accident.
constexpr int kMostNames = 20;
const QByteArray kRequest("show\n");
const QByteArray kAnswer("shown\n");

enum class Occupant { nothing, socket, ourSocket, other };

Occupant occupantOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT ? Occupant::nothing : Occupant::other;
    if (!S_ISSOCK(info.st_mode)) return Occupant::other;
    return info.st_uid == ::geteuid() ? Occupant::ourSocket : Occupant::socket;
}

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), basePath_(socketPath), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/lumivid-instance");
}

SingleInstance::Claim SingleInstance::claim() {
    for (int n = 1; n <= kMostNames; ++n) {
        socketPath_ = n == 1 ? basePath_ : basePath_ + QLatin1Char('-') + QString::number(n);
        const Occupant occupant = occupantOf(socketPath_);
        if (occupant == Occupant::other) {
            qCInfo(shellLog) << "leaving alone what is at" << socketPath_ << "(not a socket); trying the next name";
            continue;
        }
        if (occupant != Occupant::nothing) {
            QLocalSocket probe;
            probe.connectToServer(socketPath_);
            if (probe.waitForConnected(kConnectMs)) {
                probe.write(kRequest);
                probe.waitForBytesWritten(kConnectMs);
                // A running instance answers once it has come forward; one whose event loop is
                // stuck accepts the connection (the system does that) but never answers.
                while (!probe.canReadLine() && probe.waitForReadyRead(answerMs_)) {
                }
                const bool answered = probe.canReadLine() && probe.readLine() == kAnswer;
                probe.disconnectFromServer();
                if (answered) return Claim::handedOver;
                qCWarning(shellLog) << "the running instance at" << socketPath_ << "did not answer within" << answerMs_
                                    << "ms";
                return Claim::notAnswering;
            }
            // Nobody listens: a socket left by an instance that ended badly. Only our own goes.
            if (occupant != Occupant::ourSocket) continue;
            QFile::remove(socketPath_);
        }
        if (listen()) return Claim::claimed;
    }
    // Still the one instance as far as anyone can tell; later starts just will not find it.
    qCWarning(shellLog) << "found no usable name for the instance socket next to" << basePath_;
    return Claim::claimed;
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
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (!client->readAll().contains(kRequest.trimmed())) return;
                emit activationRequested();
                client->write(kAnswer);
            });
        }
    });
    return true;
}

}  // namespace lumivid
