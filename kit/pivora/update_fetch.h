#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <cstdint>

class QNetworkAccessManager;
class QNetworkReply;

namespace pivora {

// One download of an update archive. It never reserves memory from the announced size, stops
// as soon as more than `expected` + 1024 bytes have arrived, and reports progress at most once
// per 256 KiB. Emits exactly one of finished() and failed().
class UpdateFetch : public QObject {
    Q_OBJECT

public:
    UpdateFetch(QNetworkAccessManager& network, const QUrl& url, std::int64_t expected, const QSslConfiguration& tls,
                QObject* parent = nullptr);
    ~UpdateFetch() override;

    // The most bytes accepted before the download is cut off; computed without overflow.
    static std::int64_t limitFor(std::int64_t expected);

    static constexpr std::int64_t progressStep = 262144;

signals:
    void progress(double fraction);
    void finished(const QByteArray& bytes);
    void failed(const QString& message);

private:
    void readAvailable();
    void complete();
    void stop(const QString& message);
    bool statusIsOk() const;

    QPointer<QNetworkReply> reply_;
    std::int64_t expected_ = 0;
    std::int64_t limit_ = 0;
    std::int64_t lastReported_ = 0;
    QByteArray bytes_;
    bool done_ = false;
};

}  // namespace pivora
