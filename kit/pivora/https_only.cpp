/*
 * Builds requests whose redirects wait for a check, and a guard that lets each redirect through
 * only when its target is https with a host. A refused hop aborts the reply and marks it with a
 * dynamic property, which refusedRedirect() reads back. Callers build with request() and call
 * guard() on the reply as soon as they get it.
 */
#include "pivora/https_only.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace pivora::HttpsOnly {

namespace {
constexpr const char* refusedProperty = "pivoraRefusedRedirect";
}

bool isHttps(const QUrl& url) {
    // A relative or empty URL fails, and so does an https URL with an empty host.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

QNetworkRequest request(const QUrl& url, const QSslConfiguration& tls) {
    QNetworkRequest request(url);
    request.setSslConfiguration(tls);
    // Every hop is looked at, so a redirect to plain http cannot slip through.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    return request;
}

void guard(QNetworkReply* reply) {
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& target) {
        if (isHttps(target)) {
            emit reply->redirectAllowed();
            return;
        }
        // The mark is set before abort(), so code reacting to the abort can already read it.
        reply->setProperty(refusedProperty, true);
        reply->abort();
    });
}

bool refusedRedirect(const QNetworkReply* reply) { return reply->property(refusedProperty).toBool(); }

// Only a failed handshake counts; an aborted reply reports a cancelled operation and answers
// false.
bool untrusted(const QNetworkReply* reply) { return reply->error() == QNetworkReply::SslHandshakeFailedError; }

}  // namespace pivora::HttpsOnly
