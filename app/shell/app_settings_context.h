#pragma once

#include <functional>

#include "app/settings/settings_context.h"

namespace lumivid {

class Library;
class Navigation;
class SettingsStore;

// The Settings window's view of the running application: the shared library's folders and
// screen-access flag, the hot key the desktop bound, the file manager, the kit's updater, and
// the welcome tour over the main window.
class AppSettingsContext : public SettingsContext {
    Q_OBJECT

public:
    // `openDesktopSettings` is the application's one way to the desktop's settings;
    // `hasDesktopSettings` says whether the session has a screen-recording page there at all.
    AppSettingsContext(Library& library, SettingsStore& store, Navigation& navigation,
                       std::function<Status()> openDesktopSettings, std::function<bool()> hasDesktopSettings = {},
                       QObject* parent = nullptr);

    QString libraryRoot() const override;
    QString exportFolder() const override;
    bool hasScreenAccess() const override;
    HotKeyBinding recorderHotKey() const override { return recorderHotKey_; }
    // The application's hot key service told of a change.
    void setRecorderHotKey(const HotKeyBinding& binding);
    void showFolder(const QString& folder, std::function<void(Status)> done) override;
    Status openScreenRecordingSettings() override;
    bool hasScreenRecordingSettings() const override;
    void checkForUpdates() override;
    void openWelcomeTour() override;
    void chooseFolder(QWidget* parent, const QString& current, std::function<void(const QString&)> chosen) override;
    void exportFolderStored() override;
    pivora::Updater* updater() override;

private:
    Library& library_;
    SettingsStore& store_;
    Navigation& navigation_;
    std::function<Status()> openDesktopSettings_;
    std::function<bool()> hasDesktopSettings_;
    HotKeyBinding recorderHotKey_;
};

}  // namespace lumivid
