/*
 * Fills an UpdaterSetup from the process that is running: the install folder is the parent of the
 * program's folder, the name and version come from that folder's app-info.json or else from the
 * application object, and the user, package-manager check, process id and quit come from the live
 * system.
 */
#include "pivora/updater_setup.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QStandardPaths>

#include <unistd.h>

#include "pivora/install_policy.h"

namespace pivora {

UpdaterSetup UpdaterSetup::forRunningApplication() {
    UpdaterSetup setup;
    const QString programFolder = QCoreApplication::applicationDirPath();
    setup.installFolder = QDir::cleanPath(programFolder + QStringLiteral("/.."));
    // For a program at <root>/bin/prog, installFolder becomes <root> and executable becomes
    // bin/prog.
    setup.executable = QDir(setup.installFolder).relativeFilePath(QCoreApplication::applicationFilePath());
    if (auto info = AppInfo::read(setup.installFolder + QLatin1Char('/') + QLatin1String(AppInfo::fileName))) {
        setup.appInfo = *info;
    } else {
        // A build tree: no feed, so the updater stays inert, but the views still name the program.
        setup.appInfo.name = QCoreApplication::applicationName();
        setup.appInfo.version = QCoreApplication::applicationVersion();
    }
    setup.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // geteuid() is called each time the function runs, not once here.
    setup.userId = [] { return ::geteuid(); };
    setup.packageOwned = &InstallPolicy::ownedByDpkg;
    setup.processId = QCoreApplication::applicationPid();
    setup.terminate = [] {
        // Queued, so quit runs from the event loop after the caller has returned rather than
        // inside it.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    };
    return setup;
}

}  // namespace pivora
