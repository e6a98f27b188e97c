#pragma once

#include <QSslConfiguration>
#include <QUrl>

class QNetworkReply;
class QNetworkRequest;

namespace pivora::HttpsOnly {

// A valid https address with a host.
bool isHttps(const QUrl& url);

// A GET request that trusts what `tls` trusts and lets its replies follow redirects only
// through guard().
QNetworkRequest request(const QUrl& url, const QSslConfiguration& tls);

// Follows `reply`'s redirects that stay on https; any other ends the reply, which then
// answers true to refusedRedirect().
void guard(QNetworkReply* reply);
bool refusedRedirect(const QNetworkReply* reply);

// Whether `reply` ended because the server's certificate was not trusted.
bool untrusted(const QNetworkReply* reply);

}  // namespace pivora::HttpsOnly
