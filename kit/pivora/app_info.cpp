/*
 * Reads app-info.json into an AppInfo. An unreadable file or a document that is not a JSON object
 * gives none. Each field takes its key's string value, which is left empty when the key is missing
 * or not text.
 */
#include "pivora/app_info.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace pivora {

std::optional<AppInfo> AppInfo::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto text = [&object](const char* key) { return object.value(QLatin1String(key)).toString(); };
    return AppInfo{text("id"), text("name"), text("version"), text("updateFeed"), text("updatePublicKey")};
}

}  // namespace pivora
