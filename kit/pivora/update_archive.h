#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "pivora/kit_result.h"

namespace pivora {

// Writes update archives: a zip holding one application folder. Used by the release tool and
// by tests that need archives of their own making.
class UpdateArchive {
public:
    UpdateArchive() = delete;

    struct Entry {
        enum class Kind { file, folder, link };
        Kind kind = Kind::file;
        QString name;      // as stored in the archive
        QByteArray bytes;  // a file's contents
        QString target;    // a link's target
        bool executable = false;
    };

    // Every file, folder and link of `folder`, stored under `topName`/…, in sorted order.
    static Result<QList<Entry>> entriesOf(const QString& folder, const QString& topName);
    // Writes `entries` as a zip archive at `zipPath`.
    static Status write(const QList<Entry>& entries, const QString& zipPath);
};

}  // namespace pivora
