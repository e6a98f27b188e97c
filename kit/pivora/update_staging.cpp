/*
 * Three static steps that the updater's staging job runs in order, through stageVerified:
 * checkSignature verifies the downloaded archive against the maker's key, stage unpacks it and
 * finds the application folder, and validate checks that folder's app-info.json and its signed
 * manifest. Each step answers a KitError that carries a message for the user and a technical cause
 * for the log. The messages are shared through the constants below, so every mismatch reads the
 * same to the user.
 */
#include "pivora/update_staging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "pivora/app_info.h"
#include "pivora/archive_extractor.h"
#include "pivora/kit_result.h"
#include "pivora/update_logic.h"
#include "pivora/update_manifest.h"

namespace pivora {

namespace {
const QString mismatch = QStringLiteral("The downloaded update didn’t match this app.");
const QString damaged = QStringLiteral("The downloaded app’s code signature is damaged.");
const QString badSignature = QStringLiteral("The update’s signature didn’t match, so it wasn’t installed.");

KitError fileError(const QString& what) {
    return KitError(QStringLiteral("The update couldn’t be downloaded. ") + what);
}
}  // namespace

bool UpdateStaging::isSafeVersionName(const QString& version) {
    // Only letters, digits, '.', '+' and '-' pass, so "2.1.0-beta+3" is accepted while "../x"
    // fails on its '/' and ".." fails on dotsOnly; the version can never name a folder outside the
    // staging root.
    static const QRegularExpression allowed(QStringLiteral("^[0-9A-Za-z.+-]+$"));
    static const QRegularExpression dotsOnly(QStringLiteral("^\\.+$"));
    return allowed.match(version).hasMatch() && !dotsOnly.match(version).hasMatch();
}

Status UpdateStaging::checkSignature(const QString& archive, const QString& signatureBase64, const QString& publicKey) {
    QFile file(archive);
    if (!file.open(QIODevice::ReadOnly)) return fileError(QStringLiteral("The file %1 couldn’t be read.").arg(archive));
    // Ed25519 hashes the whole message inside one call, so the file is handed over mapped:
    // its pages come from the disk as the hash reaches them and are the system's to drop again.
    const qint64 size = file.size();
    // An empty file is not mapped and is verified as an empty message; only a real mapping failure
    // is reported as unreadable.
    uchar* mapped = size > 0 ? file.map(0, size) : nullptr;
    if (size > 0 && mapped == nullptr) return fileError(QStringLiteral("The file %1 couldn’t be read.").arg(archive));
    // fromRawData wraps the mapping without copying it, so the unmap below must come only after
    // verify has finished with the bytes.
    const bool valid = UpdateLogic::verify(
        QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), static_cast<qsizetype>(size)), signatureBase64,
        publicKey);
    if (mapped != nullptr) file.unmap(mapped);
    // The size goes into the cause so the log tells a truncated file apart from a wrong signature.
    if (!valid) return KitError(badSignature, QStringLiteral("%1 bytes").arg(size));
    return success();
}

Result<QString> UpdateStaging::stage(const QString& zip, const QString& version, const QString& root) {
    if (!isSafeVersionName(version))
        return KitError(mismatch, QStringLiteral("the version is no folder name: ") + version);
    // Any earlier staging is wiped first, so the root only ever holds one version; a zip kept
    // inside the root would be deleted here before it is read.
    QDir(root).removeRecursively();
    const QString versionFolder = root + QLatin1Char('/') + version;
    if (!QDir().mkpath(versionFolder))
        return fileError(QStringLiteral("The folder %1 couldn’t be created.").arg(versionFolder));
    const Status extracted = ArchiveExtractor::extract(zip, versionFolder);
    if (!extracted) return extracted.error();

    const QDir unpacked(versionFolder);
    // Only real folders, never symlinks, sorted by name, so the choice is repeatable: if "A" and
    // "B" both hold app-info.json, "A" wins. Plain files at the top level are ignored.
    const auto folders = unpacked.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& folder : folders) {
        if (QFileInfo(folder.filePath() + QLatin1Char('/') + QLatin1String(AppInfo::fileName)).isFile()) {
            return folder.filePath();
        }
    }
    return KitError(QStringLiteral("The update didn’t contain an app."),
                       QStringLiteral("no folder with app-info.json"));
}

Status UpdateStaging::validate(const QString& staged, const QString& expectedId, const QString& expectedVersion,
                               const QString& publicKey) {
    const auto info = AppInfo::read(staged + QLatin1Char('/') + QLatin1String(AppInfo::fileName));
    if (!info) return KitError(mismatch, QStringLiteral("no readable app-info.json"));
    // The comparison is on exact strings, so "2.1" in the feed against "2.1.0" in the app counts
    // as a mismatch.
    if (info->id != expectedId || info->version != expectedVersion) {
        return KitError(mismatch, QStringLiteral("it is %1 %2").arg(info->id, info->version));
    }
    if (!UpdateManifest::check(staged, publicKey))
        return KitError(damaged, QStringLiteral("the folder differs from its signed manifest"));
    return success();
}

}  // namespace pivora
