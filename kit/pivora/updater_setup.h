#pragma once

#include <QSslConfiguration>
#include <QString>

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>

#include "pivora/app_info.h"
#include "pivora/updater_settings.h"

class QSettings;

namespace pivora {

// Everything the updater takes from the world around it. The running application gets it from
// forRunningApplication(); tests put in their own folders, certificate authority, user and
// process, so nothing of the real installation is touched.
struct UpdaterSetup {
    // The installed application folder that an update replaces as a whole, and what its
    // app-info.json says.
    QString installFolder;
    AppInfo appInfo;
    // The program to start again after installing, relative to installFolder.
    QString executable = QStringLiteral("bin/lumivid");
    // The user's caches folder; staging happens in <cacheFolder>/<app id>/PivoraUpdate.
    QString cacheFolder;
    // Certificate authorities and other TLS settings for the feed and the archive.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Where PivoraAutoUpdate and the announced versions are kept: the application's settings
    // store; when null, the QSettings below, and the default QSettings when that is null too.
    std::shared_ptr<UpdaterSettings> store;
    std::shared_ptr<QSettings> settings;
    // The effective user the application runs as; an update is never installed as root.
    std::function<uid_t()> userId;
    // Whether the system's package manager owns this file.
    std::function<bool(const QString& file)> packageOwned;
    // The process the installer waits for before it swaps the folder.
    qint64 processId = 0;
    // Asks the application to end through its normal quit path.
    std::function<void()> terminate;
    // The installer program started at quit; <installFolder>/libexec/pivora-install when empty.
    // Tests run it from a build folder.
    QString installer;

    std::chrono::milliseconds firstCheckDelay{8000};
    std::chrono::milliseconds checkInterval{6 * 60 * 60 * 1000};

    // The running program: its folder's parent when that holds app-info.json. Without one (a
    // build tree) the name and version come from the application object and there is no feed.
    static UpdaterSetup forRunningApplication();
};

}  // namespace pivora
