#include "pivora/pivora.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>

#include <unistd.h>

#include "pivora/app_info.h"
#include "pivora/install_swap.h"

#include "pivora/brand_store.h"
#include "pivora/motion_preference.h"
#include "pivora/update_status.h"
#include "pivora/updater.h"
#include "pivora/updater_settings.h"

namespace pivora {

namespace {

bool started = false;
std::shared_ptr<UpdaterSettings>& chosenSettings() {
    static std::shared_ptr<UpdaterSettings> settings;
    return settings;
}

}  // namespace

void Pivora::finishInterruptedInstall(char** argv) {
    // No application object yet: the program's own path from the kernel.
    const QString selfLink = QStringLiteral("/proc/self/exe");
    const QString program = QFile::symLinkTarget(selfLink);
    if (program.isEmpty()) return;
    // <folder>/bin/<program>, as UpdaterSetup::forRunningApplication() sees it.
    QString folder = QDir::cleanPath(QFileInfo(program).path() + QStringLiteral("/.."));
    const QString executable = QDir(folder).relativeFilePath(program);
    for (const QString& beside : {InstallSwap::newFolder({}), InstallSwap::oldFolder({})}) {
        if (folder.endsWith(beside)) folder.chop(beside.size());
    }
    if (!finishInterruptedInstallAt(folder, executable)) return;
    // Started from a copy beside the install path (the launcher's command does so while a swap
    // waits between its renames): that copy was moved in, or has gone, so the installed
    // program takes over.
    if (QFile::symLinkTarget(selfLink).startsWith(folder + QLatin1Char('/'))) return;
    const QByteArray installed = QFile::encodeName(folder + QLatin1Char('/') + executable);
    if (::access(installed.constData(), X_OK) == 0) ::execv(installed.constData(), argv);
}

bool Pivora::finishInterruptedInstallAt(const QString& folder, const QString& executable) {
    // A build tree has no app-info.json above its program, so nothing of it is ever touched.
    const QString infoName = QLatin1Char('/') + QLatin1String(AppInfo::fileName);
    auto info = AppInfo::read(folder + infoName);
    if (!info) info = AppInfo::read(InstallSwap::oldFolder(folder) + infoName);
    if (!info) return false;
    UpdaterSetup setup;
    setup.installFolder = folder;
    setup.executable = executable;
    setup.appInfo = *info;
    setup.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    InstallSwap::finishInterrupted(Updater::installPlacesFor(setup));
    return true;
}

void Pivora::start(const QList<QColor>& brand) {
    if (started) return;
    // Set first, so a call made from inside the steps below returns at once too.
    started = true;
    BrandStore::keep(brand);
    updater().start();
}

void Pivora::checkForUpdates() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { updater().check(true); }, Qt::QueuedConnection);
}

Updater& Pivora::updater() {
    // Lives until the process ends: the quit handler that installs a staged update runs while
    // the application object is being torn down.
    static Updater* shared = [] {
        UpdaterSetup setup = UpdaterSetup::forRunningApplication();
        if (chosenSettings()) setup.store = chosenSettings();
        return new Updater(std::move(setup));
    }();
    return *shared;
}

void Pivora::useSettings(std::shared_ptr<QSettings> settings) {
    chosenSettings() = UpdaterSettings::in(std::move(settings));
}

void Pivora::useSettings(std::shared_ptr<UpdaterSettings> settings) { chosenSettings() = std::move(settings); }

void Pivora::useReducedMotion(std::function<bool()> reduced) { MotionPreference::follow(std::move(reduced)); }

QString Pivora::appName() { return updater().appName(); }

QList<QColor> Pivora::brand() { return BrandStore::colors(); }

QAction* PivoraCommands::checkForUpdatesAction(QObject* parent) {
    auto* action = new QAction(QStringLiteral("Check for Updates…"), parent);
    action->setObjectName(QStringLiteral("pivoraCheckForUpdates"));
    action->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(action, &QAction::triggered, [] { Pivora::checkForUpdates(); });
    // A build without an update feed has nothing to check against: the command is off rather
    // than a way into a failure.
    action->setEnabled(canCheckForUpdates(Pivora::updater()));
    return action;
}

}  // namespace pivora
