/*
 * Adapts a shared QSettings to the UpdaterSettings interface: each flag is written through to
 * storage at once, and reading accepts either the typed Boolean set earlier in this run or the
 * plain text an INI file gives back.
 */
#include "pivora/updater_settings.h"

#include <QSettings>
#include <QVariant>

namespace pivora {

namespace {

class QSettingsUpdaterSettings final : public UpdaterSettings {
public:
    explicit QSettingsUpdaterSettings(std::shared_ptr<QSettings> settings) : settings_(std::move(settings)) {}

    std::optional<bool> flag(const QString& key) const override {
        // Within a run QSettings hands back the Boolean written; from an INI file, its text.
        const QVariant value = settings_->value(key);
        if (value.typeId() == QMetaType::Bool) return value.toBool();
        // Only the exact texts "true" and "false" count; "1", "True" or any other type reads as
        // none.
        if (value.typeId() == QMetaType::QString) {
            if (value.toString() == QLatin1String("true")) return true;
            if (value.toString() == QLatin1String("false")) return false;
        }
        return std::nullopt;
    }

    void setFlag(const QString& key, bool on) override {
        settings_->setValue(key, on);
        // sync() writes the file now rather than at QSettings' own later save, which is the
        // "written through at once" the interface promises.
        settings_->sync();
    }

private:
    std::shared_ptr<QSettings> settings_;
};

}  // namespace

std::shared_ptr<UpdaterSettings> UpdaterSettings::in(std::shared_ptr<QSettings> settings) {
    // A null store falls back to a default-constructed QSettings, so the kit works without the
    // application handing it one.
    if (!settings) settings = std::make_shared<QSettings>();
    return std::make_shared<QSettingsUpdaterSettings>(std::move(settings));
}

}  // namespace pivora
