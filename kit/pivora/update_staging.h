#pragma once

#include <QByteArray>
#include <QString>

#include "pivora/kit_result.h"

namespace pivora {

// Checks a downloaded archive's signature, unpacks it into the staging folder and checks that what came out is this
// application, in the announced version, exactly as its maker signed it.
class UpdateStaging {
public:
    UpdateStaging() = delete;

    // Whether `version` may become a folder name: [0-9A-Za-z.+-]+ and not only dots.
    static bool isSafeVersionName(const QString& version);

    // Fails unless `signatureBase64` is the maker's Ed25519 signature of the whole file `archive`.
    // The file is mapped, never copied into memory, so its size costs no memory of ours; it is
    // read through once: run it off the main thread.
    static Status checkSignature(const QString& archive, const QString& signatureBase64, const QString& publicKey);

    // Empties `root`, unpacks the file `zip` (kept outside `root`) into <root>/<version> and
    // answers the application folder in it (the first folder, by name, holding app-info.json).
    // Safe to run off the main thread.
    static Result<QString> stage(const QString& zip, const QString& version, const QString& root);

    // Fails unless `staged` has app-info.json with `expectedId` and exactly `expectedVersion`,
    // and its signed manifest matches it file for file. Reads and hashes every file: run it off
    // the main thread.
    static Status validate(const QString& staged, const QString& expectedId, const QString& expectedVersion,
                           const QString& publicKey);
};

}  // namespace pivora
