#include "pivora/update_fetch.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <algorithm>
#include <limits>

#include "pivora/https_only.h"

namespace pivora {

namespace {
const QString notDownloaded = QStringLiteral("The update file couldn’t be downloaded.");
const QString tooLarge = QStringLiteral("The download was larger than expected.");
// Bounds what Qt buffers ahead of us, so an endless answer never fills the memory.
constexpr qint64 readBufferBytes = 1 << 20;
}  // namespace

UpdateFetch::UpdateFetch(QNetworkAccessManager& network, const QUrl& url, std::int64_t expected,
                         const QSslConfiguration& tls, QObject* parent)
    : QObject(parent), expected_(expected), limit_(limitFor(expected)) {
    reply_ = network.get(HttpsOnly::request(url, tls));
    reply_->setReadBufferSize(readBufferBytes);
    HttpsOnly::guard(reply_);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateFetch::readAvailable);
    connect(reply_, &QNetworkReply::finished, this, &UpdateFetch::complete);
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
    // Never more than one byte past the limit is read, whatever the server sends.
    const qint64 room = static_cast<qint64>(std::min<std::int64_t>(limit_ - bytes_.size() + 1, readBufferBytes));
    while (!done_ && reply_->bytesAvailable() > 0) {
        bytes_.append(reply_->read(std::min<qint64>(reply_->bytesAvailable(), std::max<qint64>(room, 1))));
        const std::int64_t count = bytes_.size();
        if (count - lastReported_ > progressStep) {
            const double denominator = static_cast<double>(std::max<std::int64_t>(expected_, 1));
            emit progress(std::min(static_cast<double>(count) / denominator, 1.0));
            lastReported_ = count;
        }
        if (count > limit_) stop(tooLarge);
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
        stop(QStringLiteral("The update couldn’t be downloaded. ") + reply_->errorString());
        return;
    }
    if (!statusIsOk()) {
        stop(notDownloaded);
        return;
    }
    readAvailable();
    if (done_) return;
    done_ = true;
    emit progress(1.0);
    emit finished(bytes_);
}

void UpdateFetch::stop(const QString& message) {
    if (done_) return;
    done_ = true;
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
    }
    emit failed(message);
}

}  // namespace pivora
