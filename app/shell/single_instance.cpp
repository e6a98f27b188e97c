#include "app/shell/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include "app/shell/shell_log.h"

namespace lumivid {

namespace {

constexpr int kAnswerMs = 1000;
const QByteArray kRequest("show\n");

}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) folder = QDir::tempPath();
    return folder + QStringLiteral("/lumivid-instance");
}

bool SingleInstance::claim() {
    {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(kAnswerMs)) {
            probe.write(kRequest);
            probe.waitForBytesWritten(kAnswerMs);
            probe.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: whatever socket file is there was left by an instance that ended badly.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        // Still the one instance as far as anyone can tell; later starts just will not find it.
        qCWarning(shellLog) << "cannot listen on" << socketPath_ << server_->errorString();
        return true;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                if (client->readAll().contains(kRequest.trimmed())) emit activationRequested();
            });
        }
    });
    return true;
}

}  // namespace lumivid
