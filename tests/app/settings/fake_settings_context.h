#pragma once

#include <QStringList>

#include <optional>

#include "app/settings/settings_context.h"
#include "app/settings/settings_store.h"
#include "pivora/pivora.h"

namespace lumivid::test {

// Folders and answers chosen by the test; every action is recorded by name.
class FakeSettingsContext : public SettingsContext {
public:
    QString root = QStringLiteral("/srv/reels");
    bool access = false;
    std::optional<QString> chosenFolder;
    QStringList calls;
    // The preferences the test's windows keep, read here as the application's context reads its
    // own.
    SettingsStore store;

    QString libraryRoot() const override { return root; }
    QString exportFolder() const override {
        const QString stored = store.value(SettingsStore::exportFolder);
        return stored.isEmpty() ? root + QStringLiteral("/Exports") : stored;
    }
    bool hasScreenAccess() const override { return access; }
    HotKeyBinding recorderHotKey() const override { return hotKey; }
    void showFolder(const QString& folder, std::function<void(Status)> done) override {
        calls << QStringLiteral("show ") + folder;
        Status outcome = showFolderFailure ? Status(*showFolderFailure) : success();
        QMetaObject::invokeMethod(
            this, [done = std::move(done), outcome = std::move(outcome)] { done(outcome); }, Qt::QueuedConnection);
    }
    Status openScreenRecordingSettings() override {
        calls << QStringLiteral("open settings");
        if (openSettingsFailure) return *openSettingsFailure;
        return success();
    }
    bool hasScreenRecordingSettings() const override { return desktopSettings; }
    void checkForUpdates() override { calls << QStringLiteral("check for updates"); }
    void openWelcomeTour() override { calls << QStringLiteral("welcome tour"); }
    void chooseFolder(QWidget*, const QString&, std::function<void(const QString&)> chosen) override {
        calls << QStringLiteral("choose folder");
        if (chosenFolder) chosen(*chosenFolder);
    }
    void exportFolderStored() override {
        calls << QStringLiteral("export folder stored");
        emit exportFolderChanged();
    }
    // The kit's own updater, which names no feed in a test run.
    pivora::Updater* updater() override {
        if (!withUpdates) return nullptr;
        return shownUpdater != nullptr ? shownUpdater : &pivora::Pivora::updater();
    }
    pivora::Updater* shownUpdater = nullptr;
    bool withUpdates = true;
    // The desktop has a screen-recording page in its settings (Wayland; X11 has none).
    bool desktopSettings = true;
    std::optional<Error> openSettingsFailure;
    std::optional<Error> showFolderFailure;

    HotKeyBinding hotKey{HotKeyBinding::State::bound, "Ctrl+Alt+R", {}};
    void setHotKey(HotKeyBinding binding) {
        hotKey = std::move(binding);
        emit recorderHotKeyChanged();
    }

    void setAccess(bool allowed) {
        access = allowed;
        emit screenAccessChanged();
    }
};

}  // namespace lumivid::test
