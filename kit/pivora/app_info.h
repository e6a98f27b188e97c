#pragma once

#include <QString>

#include <optional>

namespace pivora {

// What the installed application says about itself, from the app-info.json at the top of its
// folder: {"id", "name", "version", "updateFeed", "updatePublicKey"}.
struct AppInfo {
    QString id;
    QString name;
    QString version;
    QString updateFeed;       // https address of the update feed; empty: no updates
    QString updatePublicKey;  // Base64 of the maker's raw 32-byte Ed25519 key; empty: none

    bool operator==(const AppInfo&) const = default;

    static constexpr const char* fileName = "app-info.json";

    // None when the file is missing or is not a JSON object; keys that are missing or not text
    // are left empty.
    static std::optional<AppInfo> read(const QString& path);
};

}  // namespace pivora
