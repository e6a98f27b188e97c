#include "app/shell/app_settings_context.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

#include "app/library/library.h"
#include "app/library/screen_access_model.h"
#include "app/shell/navigation.h"
#include "app/shell/window_opener.h"
#include "pivora/pivora.h"
#include "pivora/update_settings_section.h"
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

std::optional<QString> AppSettingsContext::chooseFolder(QWidget* parent) {
    const QString folder = QFileDialog::getExistingDirectory(parent);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

void AppSettingsContext::exportFolderStored() { emit exportFolderChanged(); }

QWidget* AppSettingsContext::makeUpdatesSection(QWidget* parent) { return new pivora::UpdateSettingsSection(parent); }

}  // namespace lumivid
