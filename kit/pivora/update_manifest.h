#pragma once

#include <QByteArray>
#include <QString>

#include "pivora/kit_result.h"

namespace pivora {

// The signed list of everything in an application folder: each file with its SHA-256 and
// whether it is executable, each link with its target, each folder. It stands at the top of
// the folder as update-manifest.json, with update-manifest.sig (Base64 Ed25519 signature of
// the manifest's exact bytes) beside it, and proves the folder is the maker's, file by file.
class UpdateManifest {
public:
    UpdateManifest() = delete;

    static constexpr const char* fileName = "update-manifest.json";
    static constexpr const char* signatureName = "update-manifest.sig";

    // The manifest of `folder` as it is now (the two manifest files left out). Fails for
    // anything but files, folders and links inside the folder.
    static Result<QByteArray> describe(const QString& folder);

    // Writes the manifest and its signature into `folder`, signed with the 64-byte libsodium
    // secret key.
    static Status sign(const QString& folder, const QByteArray& secretKey);

    // Whether the manifest is signed by `publicKeyBase64` and the folder holds exactly what it
    // lists: every file with its hash and mode, every link with its target, nothing else.
    static bool check(const QString& folder, const QString& publicKeyBase64);
};

}  // namespace pivora
