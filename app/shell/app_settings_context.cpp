/*
 * Supplies the Settings window with the running application's state. Folders come from the library
 * folders helper and the store, and the screen-access flag and its change signal come from the
 * library. Folders are shown through the library's file manager, the desktop's settings are
 * reached through the two functions passed in, and updates go through the kit. The hot key is held
 * here and changes only through setRecorderHotKey.
 */
#include "app/shell/app_settings_context.h"

#include <QFile>
#include <QPointer>

#include "app/library_model/library.h"
#include "app/library_model/screen_access_model.h"
#include "app/shell/navigation.h"
#include "app/shell/window_opener.h"
#include "app/theme/file_chooser_session.h"
#include "pivora/pivora.h"
#include "platform/desktop/file_manager.h"

namespace lumivid {

AppSettingsContext::AppSettingsContext(Library& library, SettingsStore& store, Navigation& navigation,
                                       std::function<Status()> openDesktopSettings,
                                       std::function<bool()> hasDesktopSettings, QObject* parent)
    : SettingsContext(parent),
      library_(library),
      store_(store),
      navigation_(navigation),
      openDesktopSettings_(std::move(openDesktopSettings)),
      hasDesktopSettings_(std::move(hasDesktopSettings)) {
    // Forwards the model's change straight on as screenAccessChanged, so tabs listening to the
    // context refresh.
    connect(&library_.screenAccess(), &ScreenAccessModel::hasScreenAccessChanged, this,
            &SettingsContext::screenAccessChanged);
}

QString AppSettingsContext::libraryRoot() const { return QString::fromStdString(LibraryFolders::root().string()); }

QString AppSettingsContext::exportFolder() const {
    // Worked out from the store on every call rather than cached here.
    return QString::fromStdString(LibraryFolders::exportFolder(store_).string());
}

bool AppSettingsContext::hasScreenAccess() const { return library_.screenAccess().hasScreenAccess(); }

void AppSettingsContext::setRecorderHotKey(const HotKeyBinding& binding) {
    // An unchanged binding emits nothing, so listeners see the signal only on a real change.
    if (binding == recorderHotKey_) return;
    recorderHotKey_ = binding;
    emit recorderHotKeyChanged();
}

void AppSettingsContext::showFolder(const QString& folder, std::function<void(Status)> done) {
    const auto& files = library_.services().fileManager;
    if (!files) {
        // Without a file manager the error is still delivered, but queued, so in this case done
        // runs after showFolder has returned rather than inside it.
        QMetaObject::invokeMethod(
            this,
            [done = std::move(done)] {
                done(Error{ErrorDomain::platform, "There is no file manager on this desktop."});
            },
            Qt::QueuedConnection);
        return;
    }
    // The folder's own bytes, as the library names it on the disk.
    files->openFolder(QFile::encodeName(folder).toStdString(),
                      [self = QPointer<AppSettingsContext>(this), done = std::move(done)](Status shown) {
                          // If this context is destroyed before the file manager answers, done is
                          // dropped and never called.
                          if (self) done(std::move(shown));
                      });
}

Status AppSettingsContext::openScreenRecordingSettings() { return openDesktopSettings_(); }

// With no function given, the page is taken to exist; otherwise the function decides.
bool AppSettingsContext::hasScreenRecordingSettings() const { return !hasDesktopSettings_ || hasDesktopSettings_(); }

void AppSettingsContext::checkForUpdates() { pivora::Pivora::checkForUpdates(); }

void AppSettingsContext::openWelcomeTour() {
    navigation_.openWelcomeTour();
    // The tour is set up on the navigation first, then the main window is brought up to show it.
    WindowOpener::showMain();
}

void AppSettingsContext::chooseFolder(QWidget* parent, const QString& current,
                                      std::function<void(const QString&)> chosen) {
    FileChooserRequest choice;
    choice.kind = FileChooserRequest::Kind::folder;
    choice.title = tr("Choose a Folder");
    choice.startFolder = current;
    // Hands the request to the shared chooser. StorageTab treats an empty string passed to chosen
    // as nothing picked.
    chooseFile(choice, parent, std::move(chosen));
}

// Only re-emits. StorageTab stores the folder first and then calls this, so listeners read the new
// value.
void AppSettingsContext::exportFolderStored() { emit exportFolderChanged(); }

// Returns the address of the kit's updater, which is never null, so the Settings window builds the
// real Updates tab rather than its placeholder.
pivora::Updater* AppSettingsContext::updater() { return &pivora::Pivora::updater(); }

}  // namespace lumivid
