#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

#include "core/common/error.h"
#include "platform/hot_key/global_hot_key.h"

class QWidget;

namespace pivora {
class Updater;
}

namespace lumivid {

// What the Settings window needs from the rest of the application: the two folders, the
// screen-recording flag, the recorder's hot key and the actions of its buttons. The shell hands in the real one (the
// shared library, the kit, the desktop); tests hand in a fake.
class SettingsContext : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString libraryRoot() const = 0;
    // The stored export folder when set and not empty, else the library's "Exports" folder.
    virtual QString exportFolder() const = 0;
    virtual bool hasScreenAccess() const = 0;
    // What the desktop bound for starting and stopping a recording from any application.
    virtual HotKeyBinding recorderHotKey() const = 0;

    // "Show": the library folder in the file manager. `done` hears later, on the event loop,
    // whether anything opened it; the error says why not in the user's words.
    virtual void showFolder(const QString& folder, std::function<void(Status)> done) = 0;
    // "Open Settings": the desktop's page for screen sharing and privacy, where it has one;
    // the error says why not in the user's words.
    virtual Status openScreenRecordingSettings() = 0;
    // Whether the desktop has such a page at all: an X11 session has no permission to grant,
    // so Settings offers no way to one.
    virtual bool hasScreenRecordingSettings() const { return true; }
    // "Check for Updates…": the kit's user-initiated check.
    virtual void checkForUpdates() = 0;
    // "Welcome Tour": the tour from its first page, over the main window brought forward.
    virtual void openWelcomeTour() = 0;
    // "Change…": a folder chooser over `parent`'s window, opened in `current`, that leaves the
    // event loop running; `chosen` gets the folder picked, and a cancel calls nothing.
    virtual void chooseFolder(QWidget* parent, const QString& current, std::function<void(const QString&)> chosen) = 0;
    // The export folder was stored anew: everything showing it reads it again.
    virtual void exportFolderStored() = 0;
    // The kit's updater, which the Updates tab shows and drives; null while this build has none.
    virtual pivora::Updater* updater() = 0;

signals:
    void screenAccessChanged();
    void recorderHotKeyChanged();
    void exportFolderChanged();
};

}  // namespace lumivid
