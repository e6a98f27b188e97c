/*
 * Reads and writes the update feed with Qt's JSON classes. decode looks up every key through small
 * helpers that give no value for a wrong type, so one mismatch anywhere rejects the whole
 * document, while keys it never asks for are passed over. encode writes the same keys back and
 * leaves out the optional ones that are absent.
 */
#include "pivora/update_feed.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

namespace pivora {

namespace {

// Only a JSON string counts; a missing key arrives as undefined and, like null or a number, gives
// no value.
std::optional<QString> requiredText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) return std::nullopt;
    return value.toString();
}

// Absent is fine (an empty optional inside); present with another type is not (none at all).
std::optional<std::optional<QString>> optionalText(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // Null is read as absent, so "notes": null decodes the same as no "notes" key.
    if (value.isUndefined() || value.isNull()) return std::optional<QString>{};
    if (!value.isString()) return std::nullopt;
    return std::optional<QString>{value.toString()};
}

// A whole number that fits 64 bits, read exactly: Qt keeps JSON integers as 64-bit integers,
// so only numbers written with a fraction or an exponent arrive as doubles.
std::optional<std::int64_t> wholeNumber(const QJsonValue& value) {
    // Qt reports every JSON number as a double here, integers included, so this rejects only
    // values that are not numbers at all.
    if (!value.isDouble()) return std::nullopt;
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) return number.toLongLong();
    // A number such as 1.5e3 arrives as the double 1500.0, survives the round trip through int64
    // and becomes 1500; 2.5 truncates to 2, and 2.0 != 2.5 rejects it.
    const double real = number.toDouble();
    constexpr double bound = 9223372036854775808.0;  // 2^63
    // The range tests run first and short-circuit, so the cast is reached only for values that
    // fit; -2^63 is allowed, 2^63 is not.
    if (real >= bound || real < -bound || real != static_cast<double>(static_cast<std::int64_t>(real)))
        return std::nullopt;
    return static_cast<std::int64_t>(real);
}

}  // namespace

std::optional<UpdateFeed> UpdateFeed::decode(const QByteArray& json) {
    // Text that isn't valid JSON gives a null document, which is not an object and so is refused
    // here.
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    UpdateFeed feed;
    const auto version = requiredText(object, "version");
    const auto url = requiredText(object, "url");
    const auto notes = optionalText(object, "notes");
    const auto minimum = optionalText(object, "minimumSystemVersion");
    // The optional keys fail only when present with a type other than string or null.
    if (!version || !url || !notes || !minimum) return std::nullopt;
    feed.version = *version;
    feed.url = *url;
    feed.notes = *notes;
    feed.minimumSystemVersion = *minimum;

    const QJsonValue download = object.value(QLatin1String("download"));
    // A missing or null "download" leaves feed.download empty; anything else must be an object
    // holding all three fields.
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
        // The length goes in as qint64 so Qt stores it as an integer.
        object.insert("download", QJsonObject{{"url", download->url},
                                              {"length", QJsonValue(static_cast<qint64>(download->length))},
                                              {"edSignature", download->edSignature}});
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace pivora
