#pragma once

#include <QPointer>

#include "pivora/updater_settings.h"

namespace lumivid {

class SettingsStore;

// The updater's choices kept in the application's settings store, under the keys the kit names
// them by: one owner writes the settings file, and the store's listeners hear of them. The
// updater lives to the end of the process; once the store is gone, nothing is kept.
class StoreUpdaterSettings final : public pivora::UpdaterSettings {
public:
    explicit StoreUpdaterSettings(SettingsStore& store);

    std::optional<bool> flag(const QString& key) const override;
    void setFlag(const QString& key, bool on) override;

private:
    QPointer<SettingsStore> store_;
};

}  // namespace lumivid
