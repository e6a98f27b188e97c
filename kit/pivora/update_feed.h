#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace pivora {

// The update feed: one small JSON document naming the newest version and its signed archive.
struct UpdateFeed {
    // The signed zip archive of the new application folder.
    struct Download {
        QString url;
        std::int64_t length = 0;  // the archive's exact size in bytes
        QString edSignature;      // Base64 of the Ed25519 signature over the whole archive
        bool operator==(const Download&) const = default;
    };

    QString version;
    QString url;  // a download page for people
    std::optional<QString> notes;
    std::optional<QString> minimumSystemVersion;
    std::optional<Download> download;

    bool operator==(const UpdateFeed&) const = default;

    // Unknown keys are ignored; a missing required key or a value of the wrong type (in the
    // feed or in its "download") makes the whole document unreadable.
    static std::optional<UpdateFeed> decode(const QByteArray& json);
    // The same keys back, the absent optional ones left out.
    QByteArray encode() const;
};

}  // namespace pivora
