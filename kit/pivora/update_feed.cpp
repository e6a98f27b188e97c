#include "pivora/update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace pivora {

namespace {

std::optional<QString> requiredText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Absent is fine (an empty optional inside); present with another type is not (none at all).
std::optional<std::optional<QString>> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::optional<QString>{};
    if (!value.isString()) return std::nullopt;
    return std::optional<QString>{value.toString()};
}

// A whole number that fits 64 bits. JSON numbers arrive as doubles, so a length is taken only
// when the double holds it exactly.
std::optional<std::int64_t> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (number != static_cast<double>(static_cast<std::int64_t>(number))) return std::nullopt;
    if (number >= 9.2233720368547758e18 || number < -9.2233720368547758e18) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

}  // namespace

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    UpdateFeed feed;
    const auto version = requiredText(object, "version");
    const auto url = requiredText(object, "url");
    const auto notes = optionalText(object, "notes");
    const auto minimum = optionalText(object, "minimumSystemVersion");
    if (!version || !url || !notes || !minimum) return std::nullopt;
    feed.version = *version;
    feed.url = *url;
    feed.notes = *notes;
    feed.minimumSystemVersion = *minimum;

    const QJsonValue download = object.value(QLatin1String("download"));
    if (!download.isUndefined() && !download.isNull()) {
        if (!download.isObject()) return std::nullopt;
        const QJsonObject entry = download.toObject();
        const auto archiveUrl = requiredText(entry, "url");
        const auto length = wholeNumber(entry.value(QLatin1String("length")));
        const auto signature = requiredText(entry, "edSignature");
        if (!archiveUrl || !length || !signature) return std::nullopt;
        feed.download = Download{*archiveUrl, *length, *signature};
    }
    return feed;
}

QByteArray UpdateFeed::encode() const {
    QJsonObject object{{"version", version}, {"url", url}};
    if (notes) object.insert("notes", *notes);
    if (minimumSystemVersion) object.insert("minimumSystemVersion", *minimumSystemVersion);
    if (download) {
        object.insert("download", QJsonObject{{"url", download->url},
                                              {"length", static_cast<double>(download->length)},
                                              {"edSignature", download->edSignature}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace pivora
