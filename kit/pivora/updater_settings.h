#pragma once

#include <QString>

#include <memory>
#include <optional>

class QSettings;

namespace pivora {

// Where the updater keeps its few choices (whether it downloads by itself, the versions it
// announced). An application hands it the settings store it keeps everything else in, so one
// owner reads and writes the settings file; the kit on its own keeps them in a QSettings.
class UpdaterSettings {
public:
    virtual ~UpdaterSettings() = default;

    // The Boolean kept under `key`; none when nothing is, or something that is not one.
    virtual std::optional<bool> flag(const QString& key) const = 0;
    virtual void setFlag(const QString& key, bool on) = 0;

    // The choices in `settings` (written through at once), or in the default QSettings when
    // it is null.
    static std::shared_ptr<UpdaterSettings> in(std::shared_ptr<QSettings> settings);
};

}  // namespace pivora
