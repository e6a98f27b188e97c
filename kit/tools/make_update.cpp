// pivora-make-update: the maker's side of the updater.
//   pivora-make-update key <secret-key-file>
//       makes a signing key, keeps its secret half in the file (mode 0600) and prints the
//       public key for app-info.json's "updatePublicKey".
//   pivora-make-update archive <secret-key-file> <app-folder> <zip> <archive-url> <page-url>
//       signs the folder's manifest, zips the folder and prints the update feed for it: the
//       version from the folder's app-info.json, the download page, and the signed archive.
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <sodium.h>

#include <cstdio>

#include "pivora/app_info.h"
#include "pivora/kit_result.h"
#include "pivora/update_archive.h"
#include "pivora/update_feed.h"
#include "pivora/update_manifest.h"

namespace {

// Prints the message to stderr after the tool's name and gives exit status 1.
int failed(const QString& message) {
    std::fprintf(stderr, "pivora-make-update: %s\n", message.toLocal8Bit().constData());
    return 1;
}

int failed(const pivora::KitError& error) { return failed(error.message); }

// Exit status 2 marks a wrong command line, apart from a failed operation's 1.
int usage() {
    std::fputs(
        "usage: pivora-make-update key <secret-key-file>\n"
        "       pivora-make-update archive <secret-key-file> <app-folder> <zip> <archive-url> <page-url>\n",
        stderr);
    return 2;
}

// Makes a libsodium crypto_sign key pair, writes the secret half base64-encoded and prints the
// public half; the secret buffer is wiped on both the failure and the success path.
int makeKey(const QString& path) {
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        sodium_memzero(secretKey, sizeof secretKey);
        return failed(QStringLiteral("%1 can’t be written: %2").arg(path, file.errorString()));
    }
    // The file is restricted to its owner before the secret goes into it.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    file.write(QByteArray(reinterpret_cast<const char*>(secretKey), sizeof secretKey).toBase64());
    sodium_memzero(secretKey, sizeof secretKey);
    std::printf("%s\n", QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64().constData());
    return 0;
}

int makeArchive(const QString& keyPath, const QString& folder, const QString& zip, const QString& url,
                const QString& page) {
    const auto info = pivora::AppInfo::read(folder + "/app-info.json");
    if (!info || info->version.isEmpty()) {
        std::fputs("pivora-make-update: the folder has no app-info.json with a version\n", stderr);
        return 1;
    }
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly)) {
        return failed(QStringLiteral("%1 can’t be read: %2").arg(keyPath, keyFile.errorString()));
    }
    // trimmed() drops the newline or spaces around the base64 text before decoding.
    const QByteArray secretKey = QByteArray::fromBase64(keyFile.readAll().trimmed());
    // Signing comes before collecting the entries, so whatever the signing writes into the folder
    // is part of the archive.
    if (const pivora::Status signedFolder = pivora::UpdateManifest::sign(folder, secretKey); !signedFolder) {
        return failed(signedFolder.error());
    }
    // The folder's last path component is given as the name its entries go under.
    const auto entries = pivora::UpdateArchive::entriesOf(folder, QFileInfo(folder).fileName());
    if (!entries) return failed(entries.error());
    if (const pivora::Status written = pivora::UpdateArchive::write(*entries, zip); !written)
        return failed(written.error());
    // The zip is read back whole so the signature covers exactly the bytes written to disk.
    QFile archive(zip);
    if (!archive.open(QIODevice::ReadOnly)) {
        return failed(QStringLiteral("%1 can’t be read: %2").arg(zip, archive.errorString()));
    }
    const QByteArray bytes = archive.readAll();
    unsigned char signature[crypto_sign_BYTES];
    // A detached signature of crypto_sign_BYTES bytes over the whole archive, made with the same
    // secret key as the manifest.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()),
                         static_cast<unsigned long long>(bytes.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    pivora::UpdateFeed feed;
    feed.version = info->version;
    feed.url = page;
    // The archive's address, its size in bytes and the base64 signature; feed.url holds the
    // download page instead.
    feed.download = pivora::UpdateFeed::Download{
        url, bytes.size(),
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64())};
    // The encoded feed is parsed again only to print it indented.
    std::printf("%s\n", QJsonDocument::fromJson(feed.encode()).toJson(QJsonDocument::Indented).constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    // libsodium must be started before any of its calls, so this comes before the arguments are
    // looked at.
    if (sodium_init() < 0) return failed(QStringLiteral("libsodium could not start"));
    // Counts include the program and the verb: "key" takes one more argument, "archive" five;
    // anything else prints the usage.
    if (arguments.size() == 3 && arguments[1] == QLatin1String("key")) return makeKey(arguments[2]);
    if (arguments.size() == 7 && arguments[1] == QLatin1String("archive")) {
        return makeArchive(arguments[2], arguments[3], arguments[4], arguments[5], arguments[6]);
    }
    return usage();
}
