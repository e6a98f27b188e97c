#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pivora {

// The version of the C library (glibc) a system runs: major, minor and patch.
struct CLibraryVersion {
    int major = 0;
    int minor = 0;
    int patch = 0;
    bool operator==(const CLibraryVersion&) const = default;
};

// The pure decisions of the updater: no network, no files, no interface.
namespace UpdateLogic {

// True when `offered` compares strictly greater than `running`: runs of digits by their value,
// everything else character by character, no locale, no case folding. 1.10 is newer than 1.9.
bool isNewer(const QString& offered, const QString& running);

// Whether a system whose C library is `cLibrary` meets a feed's dot-separated
// minimumSystemVersion `minimum` (absent or empty: any system).
bool systemSupports(const std::optional<QString>& minimum, CLibraryVersion cLibrary);

// What a feed's minimumSystemVersion is compared with: the version of the C library (glibc)
// this program runs on, because that is what a built program actually requires of the system;
// "2.36" on Debian 12 gives 2.36.0.
CLibraryVersion runningCLibraryVersion();

// Whether `signatureBase64` is a valid Ed25519 signature of all of `data` under the raw 32-byte
// key `publicKeyBase64`. Every failure (bad Base64, wrong key or signature size) is false.
bool verify(const QByteArray& data, const QString& signatureBase64, const QString& publicKeyBase64);

}  // namespace UpdateLogic

}  // namespace pivora
