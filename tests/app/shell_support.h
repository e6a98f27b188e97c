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

// A settings folder of the test's own, empty at the start and removed at the end, so a test
// sees exactly the keys the code under test writes. The stores a test makes after it read and
// write there; keys() and set() go through the store the code under test holds, which writes
// what it was told first and takes in what was set through it afterwards.
class IsolatedSettings {
public:
    IsolatedSettings() {
        QCoreApplication::setOrganizationName(QStringLiteral("Lumivid"));
        QCoreApplication::setApplicationName(QStringLiteral("Lumivid"));
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString(folder_.path().string()));
        QSettings().clear();
    }
    ~IsolatedSettings() { QSettings().clear(); }
    IsolatedSettings(const IsolatedSettings&) = delete;
    IsolatedSettings& operator=(const IsolatedSettings&) = delete;

    static QStringList keys(const SettingsStore& store) { return store.open()->allKeys(); }
    static void set(SettingsStore& store, const QString& key, const QVariant& value) {
        store.open()->setValue(key, value);
    }

private:
    TempDir folder_;
};

// Saves a picture of `widget` into the build folder for a person to look at.
inline void saveShot(QWidget* widget, const QString& name) {
    widget->grab().toImage().save(QStringLiteral(LUMIVID_SHOTS_DIR "/") + name + QStringLiteral(".png"));
}

}  // namespace lumivid::test
