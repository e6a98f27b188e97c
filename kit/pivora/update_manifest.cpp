/*
 * Builds, signs and checks the manifest of an application folder. read walks the folder once into
 * a Contents value; describe turns that into JSON, sign signs those exact bytes with libsodium and
 * writes the manifest and its signature into the folder, and check verifies the signature over the
 * stored bytes before walking the folder again and comparing. The two manifest files are left out
 * of every walk, so a signed folder describes the same as before signing. Any entry that can't be
 * read or classified sets unsafe, which makes both describe and check fail.
 */
#include "pivora/update_manifest.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sodium.h>

#include <filesystem>
#include <system_error>

#include "pivora/archive_extractor.h"
#include "pivora/kit_result.h"
#include "pivora/update_logic.h"

namespace pivora {

namespace {

namespace fs = std::filesystem;

// One pass over the folder: what is there, in the manifest's own shape.
struct Contents {
    // Keyed by relative path with forward slashes, such as "bin/app".
    QJsonObject files;    // path → {"sha256", "executable"}
    QJsonObject links;    // path → target
    QJsonArray folders;   // paths
    bool unsafe = false;  // something that is neither file, folder nor safe link
};

// Streams the file in 64 KiB blocks so large files need no more memory; the result is 64 lowercase
// hex characters.
std::optional<QString> sha256(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    while (!file.atEnd()) {
        const QByteArray block = file.read(1 << 16);
        // An empty block with an error set means the read failed, rather than the end of the file.
        if (block.isEmpty() && file.error() != QFileDevice::NoError) return std::nullopt;
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(block.constData()),
                                  static_cast<unsigned long long>(block.size()));
    }
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex());
}

Contents read(const QString& folder) {
    Contents contents;
    const fs::path root = folder.toStdString();
    std::error_code error;
    // With no options, links to folders are listed as links and not walked into; the error_code
    // overloads report failures instead of throwing.
    fs::recursive_directory_iterator walk(root, fs::directory_options::none, error);
    if (error) {
        contents.unsafe = true;
        return contents;
    }
    for (auto it = walk; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            contents.unsafe = true;
            break;
        }
        // The path relative to the root, so a nested "sub/update-manifest.json" differs from the
        // top-level file and is still listed.
        const QString name = QString::fromStdString(it->path().lexically_relative(root).generic_string());
        if (name == QLatin1String(UpdateManifest::fileName) || name == QLatin1String(UpdateManifest::signatureName)) {
            continue;
        }
        // symlink_status examines the link itself rather than what it points to.
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            contents.unsafe = true;
            break;
        }
        if (fs::is_symlink(status)) {
            const QString target = QString::fromStdString(fs::read_symlink(it->path(), error).string());
            // The link is recorded either way; the unsafe flag alone makes describe and check
            // fail.
            if (error || !ArchiveExtractor::isInside(target)) contents.unsafe = true;
            contents.links.insert(name, target);
        } else if (fs::is_directory(status)) {
            contents.folders.append(name);
        } else if (fs::is_regular_file(status)) {
            const auto hash = sha256(it->path());
            if (!hash) contents.unsafe = true;
            // Only the owner's execute bit is recorded; other permission bits don't enter the
            // manifest.
            const bool executable = (status.permissions() & fs::perms::owner_exec) != fs::perms::none;
            contents.files.insert(name, QJsonObject{{"sha256", hash.value_or(QString())}, {"executable", executable}});
        } else {
            contents.unsafe = true;
        }
    }
    return contents;
}

// Folder paths arrive in walk order, so sorting gives a fixed order for output and comparison;
// QJsonObject already keeps the file and link keys in key order.
QJsonArray sorted(QJsonArray array) {
    QStringList names;
    for (const auto& value : array) names.append(value.toString());
    names.sort();
    return QJsonArray::fromStringList(names);
}

// A missing file and an empty one both give empty bytes, which check treats as failure.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

Result<QByteArray> UpdateManifest::describe(const QString& folder) {
    const Contents contents = read(folder);
    // One unsafe entry fails the whole description, so no partial manifest is ever produced.
    if (contents.unsafe) return KitError(QStringLiteral("The folder holds something that can’t be listed."));
    const QJsonObject manifest{
        {"files", contents.files}, {"links", contents.links}, {"folders", sorted(contents.folders)}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Indented);
}

Status UpdateManifest::sign(const QString& folder, const QByteArray& secretKey) {
    // The 64-byte size is checked before the key's bytes go to libsodium as a raw pointer.
    if (sodium_init() < 0 || secretKey.size() != crypto_sign_SECRETKEYBYTES) {
        return KitError(QStringLiteral("The signing key isn’t usable."));
    }
    const Result<QByteArray> described = describe(folder);
    if (!described) return described.error();
    const QByteArray& manifest = *described;
    unsigned char signature[crypto_sign_BYTES];
    // A detached signature: only the 64 signature bytes, with the manifest left as is; the length
    // output is not needed.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(manifest.constData()),
                         static_cast<unsigned long long>(manifest.size()),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    QFile manifestFile(folder + QLatin1Char('/') + QLatin1String(fileName));
    QFile signatureFile(folder + QLatin1Char('/') + QLatin1String(signatureName));
    // The checks short-circuit, so a failed step leaves the later files untouched.
    if (!manifestFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        manifestFile.write(manifest) != manifest.size() ||
        !signatureFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        signatureFile.write(QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64()) <= 0) {
        return KitError(QStringLiteral("The manifest couldn’t be written."));
    }
    return success();
}

bool UpdateManifest::check(const QString& folder, const QString& publicKeyBase64) {
    const QByteArray manifest = readAll(folder + QLatin1Char('/') + QLatin1String(fileName));
    // Trimmed so a trailing newline or space in the signature file is tolerated.
    const QByteArray signature = readAll(folder + QLatin1Char('/') + QLatin1String(signatureName)).trimmed();
    // The signature is verified over the manifest's exact bytes before any of its contents are
    // trusted.
    if (manifest.isEmpty() || !UpdateLogic::verify(manifest, QString::fromLatin1(signature), publicKeyBase64))
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(manifest);
    if (!document.isObject()) return false;
    const QJsonObject listed = document.object();

    const Contents found = read(folder);
    // A folder that holds anything unlisted-able fails even if the manifest matches otherwise.
    if (found.unsafe) return false;
    // Equal as whole objects: nothing missing, nothing extra, nothing changed.
    return listed.value("files").toObject() == found.files && listed.value("links").toObject() == found.links &&
           sorted(listed.value("folders").toArray()) == sorted(found.folders);
}

}  // namespace pivora
