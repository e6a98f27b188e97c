#include "pivora/update_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <algorithm>
#include <limits>

#include "pivora/https_only.h"

namespace pivora {

namespace {
const QString notDownloaded = QStringLiteral("The update file couldn’t be downloaded.");
const QString largerThanExpected = QStringLiteral("The download was larger than expected.");
const QString untrusted =
    QStringLiteral("The update couldn’t be downloaded. The connection to the update server wasn’t trusted.");
// Bounds what Qt buffers ahead of us, so an endless answer never fills the memory.
constexpr qint64 readBufferBytes = 1 << 20;
constexpr int stalledAfterMs = 60000;
}  // namespace

UpdateFetch::UpdateFetch(QNetworkAccessManager& network, const QUrl& url, std::int64_t expected,
                         const QSslConfiguration& tls, const QString& path, QObject* parent)
    : QObject(parent), expected_(expected), limit_(limitFor(expected)), file_(path) {
    QNetworkRequest request = HttpsOnly::request(url, tls);
    // A server that stops sending would otherwise hold the updater in "downloading" for good.
    request.setTransferTimeout(stalledAfterMs);
    reply_ = network.get(request);
    reply_->setReadBufferSize(readBufferBytes);
    HttpsOnly::guard(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateFetch::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &UpdateFetch::complete);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cause_ = QStringLiteral("%1: %2").arg(path, file_.errorString());
        // Told on the next turn, once the caller has connected to this fetch's signals.
        QMetaObject::invokeMethod(
            this, [this] { stop(notDownloaded); }, Qt::QueuedConnection);
    }
}

UpdateFetch::~UpdateFetch() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

std::int64_t UpdateFetch::limitFor(std::int64_t expected) {
    constexpr std::int64_t slack = 1024;
    if (expected > std::numeric_limits<std::int64_t>::max() - slack) return std::numeric_limits<std::int64_t>::max();
    return std::max<std::int64_t>(expected + slack, 0);
}

bool UpdateFetch::statusIsOk() const {
    return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void UpdateFetch::readAvailable() {
    if (done_ || !reply_) return;
    if (!statusIsOk()) {
        stop(notDownloaded);
        return;
    }
    // Read in pieces that end exactly where a progress report or the limit falls, so the
    // outcome is as if the bytes came one at a time, however the network bunches them.
    while (!done_ && reply_->bytesAvailable() > 0) {
        const std::int64_t count = written_;
        const std::int64_t untilReport = lastReported_ + progressStep + 1 - count;
        const std::int64_t untilLimit =
            limit_ == std::numeric_limits<std::int64_t>::max() ? limit_ : limit_ + 1 - count;
        const qint64 piece =
            static_cast<qint64>(std::min({untilReport, untilLimit, std::int64_t{reply_->bytesAvailable()}}));
        const QByteArray bytes = reply_->read(std::max<qint64>(piece, 1));
        if (file_.write(bytes) != bytes.size()) {
            cause_ = QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString());
            stop(notDownloaded);
            return;
        }
        written_ += bytes.size();
        const std::int64_t now = written_;
        if (now - lastReported_ > progressStep) {
            const double denominator = static_cast<double>(std::max<std::int64_t>(expected_, 1));
            emit progress(std::min(static_cast<double>(now) / denominator, 1.0));
            lastReported_ = now;
        }
        if (now > limit_) stop(largerThanExpected);
    }
}

void UpdateFetch::complete() {
    if (done_ || !reply_) return;
    if (HttpsOnly::refusedRedirect(reply_)) {
        stop(notDownloaded);
        return;
    }
    // A server's answer other than 200 (404 and the like) is not a broken connection.
    const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() != 200) {
        stop(notDownloaded);
        return;
    }
    if (reply_->error() != QNetworkReply::NoError) {
        cause_ = reply_->errorString();
        stop(HttpsOnly::untrusted(reply_) ? untrusted : QStringLiteral("The update couldn’t be downloaded. ") + cause_);
        return;
    }
    if (!statusIsOk()) {
        stop(notDownloaded);
        return;
    }
    readAvailable();
    if (done_) return;
    if (!file_.flush()) {
        cause_ = QStringLiteral("%1: %2").arg(file_.fileName(), file_.errorString());
        stop(notDownloaded);
        return;
    }
    file_.close();
    done_ = true;
    emit progress(1.0);
    emit finished(written_);
}

void UpdateFetch::stop(const QString& message) {
    if (done_) return;
    done_ = true;
    file_.close();
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    emit failed(message, cause_);
}

}  // namespace pivora
