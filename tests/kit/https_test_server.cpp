/*
 * Serves fixed HTTPS responses on the loopback address for tests. A single identity, made once by
 * openssl, is shared by every server and by clientConfiguration, so clients trust whichever server
 * they reach. The constructor hands each incoming socket to answer. answer buffers the socket's
 * bytes until the header is complete, records the path and User-Agent, replies from routes_ and
 * closes the connection. A path must be served before a request for it arrives, or that request
 * gets a 404.
 */
#include "https_test_server.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QTemporaryDir>

#include <stdexcept>

namespace pivora::test {

namespace {

struct Identity {
    QSslCertificate certificate;
    QSslKey key;
};

// One key and certificate for the whole test program, for 127.0.0.1 as its address.
const Identity& identity() {
    // The static local is built once per process; if it throws, the next call tries again. The
    // temporary folder goes when the lambda returns, after both files are read.
    static const Identity made = [] {
        QTemporaryDir folder;
        const QString keyPath = folder.filePath("key.pem");
        const QString certificatePath = folder.filePath("certificate.pem");
        QProcess openssl;
        openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // A self-signed P-256 key without a passphrase, valid for two days, whose subjectAltName
        // IP lets clients match the certificate against 127.0.0.1.
        openssl.start(QStringLiteral(KIT_TEST_OPENSSL),
                      {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                       keyPath, "-out", certificatePath, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                       "subjectAltName=IP:127.0.0.1"});
        // openssl gets at most 30 seconds.
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) throw std::runtime_error("openssl failed");
        QFile keyFile(keyPath);
        QFile certificateFile(certificatePath);
        if (!keyFile.open(QIODevice::ReadOnly) || !certificateFile.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("openssl wrote nothing");
        }
        // QSsl::Ec matches the ec key that openssl made.
        return Identity{QSslCertificate(certificateFile.readAll()), QSslKey(keyFile.readAll(), QSsl::Ec)};
    }();
    return made;
}

// Gives the reason phrase for the three statuses tests use, and "Status" for every other.
QByteArray reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 404: return "Not Found";
        default: return "Status";
    }
}

}  // namespace

HttpsTestServer::HttpsTestServer() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(identity().certificate);
    configuration.setPrivateKey(identity().key);
    // The server never asks clients for a certificate.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(configuration);
    // The context object is the server, so this connection ends with it.
    QObject::connect(&server_, &QSslServer::pendingConnectionAvailable, &server_, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket] { answer(socket); });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
            // Bytes that came before readyRead was connected would raise no signal, so they are
            // answered here.
            if (socket->bytesAvailable() > 0) answer(socket);
        }
    });
    // The loopback address only: nothing outside this machine can reach the test server.
    if (!server_.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("cannot listen on 127.0.0.1");
}

HttpsTestServer::~HttpsTestServer() { server_.close(); }

QString HttpsTestServer::url(const QString& path) const {
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
}

QSslConfiguration HttpsTestServer::clientConfiguration() const {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    // Replaces the default CA list, so this certificate is the only one trusted.
    configuration.setCaCertificates({identity().certificate});
    return configuration;
}

void HttpsTestServer::answer(QSslSocket* socket) {
    // The request may arrive in pieces, so the bytes so far are kept on the socket as a property.
    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
    socket->setProperty("request", request);
    const qsizetype end = request.indexOf("\r\n\r\n");
    // One reply per connection; bytes after it are ignored.
    if (end < 0 || socket->property("answered").toBool()) return;
    socket->setProperty("answered", true);

    const QList<QByteArray> lines = request.left(end).split('\n');
    // "GET /x?q HTTP/1.1" gives the path "/x?q", and that path must match a route exactly.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QString path = QString::fromLatin1(first.value(1));
    requests_.append(path);
    QString agent;
    for (const QByteArray& line : lines) {
        // 11 is the length of "user-agent:". The match is case-insensitive, the last such header
        // wins, and a request without one records an empty agent.
        if (line.toLower().startsWith("user-agent:")) agent = QString::fromLatin1(line.mid(11).trimmed());
    }
    userAgents_.append(agent);

    const Response response = routes_.value(path, Response{404, "no such file", {}});
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reason(response.status) + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    if (!response.location.isEmpty()) head += "Location: " + response.location + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head + response.body);
    // The socket deletes itself on disconnect, through the deleteLater connection.
    socket->disconnectFromHost();
}

}  // namespace pivora::test
