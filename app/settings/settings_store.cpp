#include "app/settings/settings_store.h"

#include <QSettings>

namespace lumivid {

SettingsStore& SettingsStore::shared() {
    static SettingsStore* store = new SettingsStore;  // lives as long as the process
    return *store;
}

std::optional<QVariant> SettingsStore::value(const QString& key) const {
    const QSettings settings;
    if (!settings.contains(key)) return std::nullopt;
    return settings.value(key);
}

bool SettingsStore::boolValue(const QString& key, bool fallback) const {
    const auto stored = value(key);
    if (!stored) return fallback;
    // QSettings hands back "true"/"false" as text after a round trip through the file.
    const QString text = stored->toString().toLower();
    if (text == u"true" || text == u"1") return true;
    if (text == u"false" || text == u"0") return false;
    return fallback;
}

int SettingsStore::intValue(const QString& key, int fallback) const {
    const auto stored = value(key);
    if (!stored) return fallback;
    bool ok = false;
    const int number = stored->toInt(&ok);
    return ok ? number : fallback;
}

double SettingsStore::doubleValue(const QString& key, double fallback) const {
    const auto stored = value(key);
    if (!stored) return fallback;
    bool ok = false;
    const double number = stored->toDouble(&ok);
    return ok ? number : fallback;
}

QString SettingsStore::textValue(const QString& key, const QString& fallback) const {
    const auto stored = value(key);
    return stored ? stored->toString() : fallback;
}

void SettingsStore::setValue(const QString& key, const QVariant& value) {
    QSettings settings;
    settings.setValue(key, value);
    settings.sync();
    emit changed(key);
}

}  // namespace lumivid
