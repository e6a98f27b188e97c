#pragma once

#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;

namespace pivora {

// One download of an update archive into the file `path`, written as the bytes arrive, so the
// memory it takes stays the same whatever size the feed announces. It stops as soon as more
// than `expected` + 1024 bytes have arrived, and reports progress at most once per 256 KiB.
// Emits exactly one of finished() and failed().
class UpdateFetch : public QObject {
    Q_OBJECT

public:
    UpdateFetch(QNetworkAccessManager& network, const QUrl& url, std::int64_t expected, const QSslConfiguration& tls,
                const QString& path, QObject* parent = nullptr);
    ~UpdateFetch() override;

    // The most bytes accepted before the download is cut off; computed without overflow.
    static std::int64_t limitFor(std::int64_t expected);

    static constexpr std::int64_t progressStep = 262144;
    // The largest archive the updater downloads at all: an unsigned feed announcing more is
    // refused before a byte is fetched.
    static constexpr std::int64_t largestArchive = std::int64_t{1} << 30;

signals:
    void progress(double fraction);
    // The file holds `size` bytes.
    void finished(std::int64_t size);
    // `message` for the user, `cause` for the log.
    void failed(const QString& message, const QString& cause);

private:
    void readAvailable();
    void complete();
    void stop(const QString& message);
    bool statusIsOk() const;

    QPointer<QNetworkReply> reply_;
    std::int64_t expected_ = 0;
    std::int64_t limit_ = 0;
    std::int64_t lastReported_ = 0;
    QFile file_;
    QString cause_;
    std::int64_t written_ = 0;
    bool done_ = false;
};

}  // namespace pivora
