#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <filesystem>
#include <string>

#include "app/settings/settings_store.h"
#include "support/temp_dir.h"

namespace lumivid::test {

// Lets the events a step posted (and those they post in turn) run, for a few rounds.
inline void settle(int rounds = 5) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// A preferences store of the test's own, empty at the start and removed at the end, so a test
// sees exactly the keys the code under test writes. It reaches the file through the shared
// store, which writes what it was told first and reads the file again afterwards.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QCoreApplication::setOrganizationName(QStringLiteral("Lumivid"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumivid"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder_.path().string()));
        SettingsStore::shared().open()->clear();
    }
    ~IsolatedSettings() { SettingsStore::shared().open()->clear(); }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    static QStringList keys() { return SettingsStore::shared().open()->allKeys(); }
    static void set(const QString& key, const QVariant& value) { SettingsStore::shared().open()->setValue(key, value); }

private:
    TempDir folder_;
};

// Saves a picture of `widget` into the build folder for a person to look at.
inline void saveShot(QWidget* widget, const QString& name) {
    widget->grab().toImage().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + name + QStringLiteral(".png"));
}

}  // namespace lumivid::test
