#include "app/shell/store_updater_settings.h"

#include "app/settings/settings_store.h"

namespace lumivid {

StoreUpdaterSettings::StoreUpdaterSettings(SettingsStore& store) : store_(&store) {}

std::optional<bool> StoreUpdaterSettings::flag(const QString& key) const {
    if (!store_) return std::nullopt;
    const QByteArray name = key.toUtf8();
    // Read the store's way: "true" or "false" and nothing else; a key that holds anything else
    // reads as each fallback in turn.
    const bool whenTrue = store_->value(BoolSetting{name.constData(), true});
    const bool whenFalse = store_->value(BoolSetting{name.constData(), false});
    if (whenTrue != whenFalse) return std::nullopt;
    return whenTrue;
}

void StoreUpdaterSettings::setFlag(const QString& key, bool on) {
    if (!store_) return;
    const QByteArray name = key.toUtf8();
    store_->setValue(BoolSetting{name.constData(), on}, on);
}

}  // namespace lumivid
