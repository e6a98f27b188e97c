#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pivora {

// A version of the running system: major, minor and patch.
struct SystemVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const SystemVersion&) const = default;
};

// The pure decisions of the updater: no network, no files, no interface.
namespace UpdateLogic {

// True when `offered` compares strictly greater than `running`: runs of digits by their value,
// everything else character by character, no locale, no case folding. 1.10 is newer than 1.9.
bool isNewer(const QString& offered, const QString& running);

// Whether `system` meets the dot-separated `minimum` (absent or empty: any system).
bool systemSupports(const std::optional<QString>& minimum, SystemVersion system);

// The version of this desktop that a feed's minimumSystemVersion is compared with: the C
// library's (glibc) version, because that is what a built program actually requires of the
// system; "2.36" on Debian 12 gives 2.36.0.
SystemVersion runningSystemVersion();

// Whether `signatureBase64` is a valid Ed25519 signature of all of `data` under the raw 32-byte
// key `publicKeyBase64`. Every failure (bad Base64, wrong key or signature size) is false.
bool verify(const QByteArray& data, const QString& signatureBase64, const QString& publicKeyBase64);

}  // namespace UpdateLogic

}  // namespace pivora
