#include <QStandardPaths>

#include "app/library_model/library.h"
#include "app/settings/settings_store.h"
#include "platform/linux_platform.h"

// Apart from the rest of the library so that programs which make their own Library (the
// tests) do not pull in the desktop's services.
namespace lumivid {

LibraryServices LibraryServices::platform(SettingsStore& settings) {
    LibraryServices services;
    services.screenAccess = LinuxPlatform::makeScreenAccess();
    services.trash = LinuxPlatform::makeTrash();
    services.fileManager = LinuxPlatform::makeFileManager();
    services.handlers = std::make_shared<DesktopHandlers>();
    const std::filesystem::path cache(QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString());
    services.thumbnailCache = cache / "thumbnails";
    services.recoveryCopies = RecoveryCopies::forUser(cache / "recovery");
    services.settings = &settings;
    return services;
}

Library& Library::shared() {
    // Deliberately leaked: background work may still report to it while the process ends.
    static Library* const instance = new Library(LibraryServices::platform(SettingsStore::shared()));
    return *instance;
}

}  // namespace lumivid
