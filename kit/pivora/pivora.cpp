#include "pivora/pivora.h"

#include <QAction>
#include <QCoreApplication>
#include <QMetaObject>

#include "pivora/brand_store.h"
#include "pivora/motion_preference.h"
#include "pivora/updater.h"

namespace pivora {

namespace {

bool started = false;
std::shared_ptr<QSettings>& chosenSettings() {
    static std::shared_ptr<QSettings> settings;
    return settings;
}

}  // namespace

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
        if (chosenSettings()) setup.settings = chosenSettings();
        return new Updater(std::move(setup));
    }();
    return *shared;
}

void Pivora::useSettings(std::shared_ptr<QSettings> settings) { chosenSettings() = std::move(settings); }

void Pivora::useReducedMotion(std::function<bool()> reduced) { MotionPreference::follow(std::move(reduced)); }

QString Pivora::appName() { return updater().appName(); }

QList<QColor> Pivora::brand() { return BrandStore::colors(); }

QAction* PivoraCommands::checkForUpdatesAction(QObject* parent) {
    auto* action = new QAction(QStringLiteral("Check for Updates…"), parent);
    action->setObjectName(QStringLiteral("pivoraCheckForUpdates"));
    action->setMenuRole(QAction::ApplicationSpecificRole);
    QObject::connect(action, &QAction::triggered, [] { Pivora::checkForUpdates(); });
    return action;
}

}  // namespace pivora
