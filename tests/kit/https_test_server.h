#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>

#include <memory>

namespace pivora::test {

// An HTTPS server on 127.0.0.1 only, with a self-signed certificate made by openssl when the
// first server starts. Only the client configuration it hands out trusts that certificate.
class HttpsTestServer {
public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray location;  // for redirects
    };

    HttpsTestServer();
    ~HttpsTestServer();

    // https://127.0.0.1:<port><path>
    QString url(const QString& path) const;
    void serve(const QString& path, Response response) { routes_.insert(path, std::move(response)); }
    // Paths that were asked for, in order, and the User-Agent of each request.
    QStringList requests() const { return requests_; }
    QStringList userAgents() const { return userAgents_; }

    // A configuration that trusts this server's certificate and nothing else.
    QSslConfiguration clientConfiguration() const;

private:
    void answer(QSslSocket* socket);

    QSslServer server_;
    QHash<QString, Response> routes_;
    QStringList requests_;
    QStringList userAgents_;
};

}  // namespace pivora::test
