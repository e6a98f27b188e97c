#include "app/settings/settings_store.h"

#include <QLoggingCategory>
#include <QSettings>

#include <cmath>

namespace lumivid {

namespace {

Q_LOGGING_CATEGORY(settingsLog, "lumivid.settings")

}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::SettingsStore(QString iniFile) : iniFile_(std::move(iniFile)) {}

SettingsStore::~SettingsStore() = default;

SettingsStore& SettingsStore::shared() {
    static SettingsStore* store = new SettingsStore;  // lives as long as the process
    return *store;
}

std::unique_ptr<QSettings> SettingsStore::open() const {
    // A fresh QSettings for each access: Qt shares one parsed copy of a file between them, and
    // the application's file is found anew, so a test that moves the settings folder is obeyed.
    if (iniFile_) return std::make_unique<QSettings>(*iniFile_, QSettings::IniFormat);
    return std::make_unique<QSettings>();
}

std::optional<QString> SettingsStore::storedText(const char* name) const {
    const QVariant stored = open()->value(QLatin1String(name));
    // Within a run QSettings hands back what was written (a bool, an int, a double); from the
    // file, the same values as text. Both read through their text, so they read alike. A list,
    // a byte array or any other kind is no value of ours.
    switch (stored.typeId()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double: return stored.toString();
        default: return std::nullopt;
    }
}

bool SettingsStore::value(BoolSetting key) const {
    const auto text = storedText(key.name);
    if (text && *text == QLatin1String("true")) return true;
    if (text && *text == QLatin1String("false")) return false;
    return key.fallback;
}

int SettingsStore::value(IntSetting key) const {
    const auto text = storedText(key.name);
    if (!text) return key.fallback;
    bool ok = false;
    const int number = text->toInt(&ok);
    return ok ? number : key.fallback;
}

double SettingsStore::value(DoubleSetting key) const {
    const auto text = storedText(key.name);
    if (!text) return key.fallback;
    bool ok = false;
    const double number = text->toDouble(&ok);
    return ok && std::isfinite(number) && number > key.above ? number : key.fallback;
}

QString SettingsStore::value(TextSetting key) const {
    return storedText(key.name).value_or(QString::fromUtf8(key.fallback));
}

bool SettingsStore::contains(const char* name) const { return open()->contains(QLatin1String(name)); }

void SettingsStore::setValue(BoolSetting key, bool value) { write(key.name, value); }

void SettingsStore::setValue(IntSetting key, int value) { write(key.name, value); }

void SettingsStore::setValue(DoubleSetting key, double value) { write(key.name, value); }

void SettingsStore::setValue(TextSetting key, const QString& value) { write(key.name, value); }

void SettingsStore::write(const char* name, const QVariant& value) {
    {
        const auto settings = open();
        settings->setValue(QLatin1String(name), value);
        settings->sync();
        if (settings->status() != QSettings::NoError) {
            // The value stays in this run's copy; only the next run would miss it.
            qCWarning(settingsLog, "%s could not be written to %s", name, qUtf8Printable(settings->fileName()));
        }
    }
    emit changed(QLatin1String(name));
}

}  // namespace lumivid
