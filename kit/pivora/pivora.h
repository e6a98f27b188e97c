#pragma once

#include <functional>
#include <memory>

#include <QColor>
#include <QList>
#include <QString>

class QAction;
class QObject;
class QSettings;

namespace pivora {

class Updater;
class UpdaterSettings;

// The kit's front door. Everything is static and belongs to the main thread; every call returns
// at once, the updater's network, file and process work happens later on its own.
class Pivora {
public:
    Pivora() = delete;

    // The very first thing of main, before the application object: finishes or undoes an
    // install that was cut short (a start from a copy beside the install path included), then,
    // when this process was started from such a copy, runs the program at the install path in
    // its place with the same `argv`. Does nothing outside an installed application folder.
    static void finishInterruptedInstall(char** argv);
    // The same for the application folder `folder`, whose program is `executable` inside it,
    // for a process that is not that program: the launcher's command, through
    // `pivora-install --launch`, before it starts the program. False when `folder` (or the copy
    // an install moved aside) is no installed application.
    static bool finishInterruptedInstallAt(const QString& folder, const QString& executable);

    // Only the first call does anything: keeps the brand colours (two or more as given, one
    // colour used twice, none keeps the default pair) and starts the updater, which stays inert
    // when the installed application names no update feed.
    static void start(const QList<QColor>& brand);

    // Runs a user-initiated check on the next turn of the event loop; returns before it begins.
    static void checkForUpdates();

    // The one updater of the process, made on first use from the running installation.
    static Updater& updater();
    // The QSettings the updater keeps its choices in, in place of the default one; only before
    // the updater is first used (the application's may be kept in memory, when its file is
    // not one QSettings can safely read).
    static void useSettings(std::shared_ptr<QSettings> settings);
    // The same with the application's own settings store, which then reads and writes them.
    static void useSettings(std::shared_ptr<UpdaterSettings> settings);
    // How the kit's views learn whether the user asked for less motion; asked afresh each time.
    // Until then they move.
    static void useReducedMotion(std::function<bool()> reduced);

    // The application's display name from app-info.json, "App" when it has none.
    static QString appName();

    // The brand colours, two copies of the palette's accent colour until start() says otherwise.
    static QList<QColor> brand();
};

// The kit's menu commands. The shell places the action right below its About item.
class PivoraCommands {
public:
    PivoraCommands() = delete;

    // "Check for Updates…", no shortcut; triggering it does what Pivora::checkForUpdates() does.
    // The action belongs to `parent`.
    static QAction* checkForUpdatesAction(QObject* parent);
};

}  // namespace pivora
