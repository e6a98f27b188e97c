#include "app/shell/app_settings_context.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/library/library.h"
#include "app/library/screen_access_model.h"
#include "app/shell/navigation.h"
#include "app/shell/window_opener.h"
#include "app/theme/file_chooser.h"
#include "pivora/pivora.h"
#include "platform/file_manager.h"

namespace lumivid {

AppSettingsContext::AppSettingsContext(Library& library, Navigation& navigation,
                                       std::function<Status()> openDesktopSettings, QObject* parent)
    : SettingsContext(parent),
      library_(library),
      navigation_(navigation),
      openDesktopSettings_(std::move(openDesktopSettings)) {
    connect(&library_.screenAccess(), &ScreenAccessModel::hasScreenAccessChanged, this,
            &SettingsContext::screenAccessChanged);
}

QString AppSettingsContext::libraryRoot() const { return QString::fromStdString(Library::root().string()); }

QString AppSettingsContext::exportFolder() const { return QString::fromStdString(Library::exportFolder().string()); }

bool AppSettingsContext::hasScreenAccess() const { return library_.screenAccess().hasScreenAccess(); }

void AppSettingsContext::showFolder(const QString& folder) {
    // A folder that does not exist yet shows nothing, as the button promises no more.
    const auto& files = library_.services().fileManager;
    if (files && files->openFolder(folder.toStdString())) return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

Status AppSettingsContext::openScreenRecordingSettings() { return openDesktopSettings_(); }

void AppSettingsContext::checkForUpdates() { pivora::Pivora::checkForUpdates(); }

void AppSettingsContext::openWelcomeTour() {
    navigation_.openWelcomeTour();
    WindowOpener::showMain();
}

void AppSettingsContext::chooseFolder(QWidget* parent, const QString& current,
                                      std::function<void(const QString&)> chosen) {
    FileChooserRequest choice;
    choice.kind = FileChooserRequest::Kind::folder;
    choice.title = tr("Choose a Folder");
    choice.startFolder = current;
    chooseFile(choice, parent, std::move(chosen));
}

void AppSettingsContext::exportFolderStored() { emit exportFolderChanged(); }

pivora::Updater* AppSettingsContext::updater() { return &pivora::Pivora::updater(); }

}  // namespace lumivid
