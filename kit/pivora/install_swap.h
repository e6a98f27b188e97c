#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pivora {

// Replaces the installed application folder with a staged one after the application has ended,
// so that a kill at any moment (a logout, a power cut) leaves a whole application at the
// install path, or, where the file system cannot swap two folders in one step, leaves two
// renames that the next start finishes or undoes.
//
// The new folder is copied beside the installed one as <install>.pivora-new and checked
// against its signed manifest; then renameat2(RENAME_EXCHANGE) swaps the two names at once and
// the old folder, now at <install>.pivora-new, is removed. A file system that refuses the
// exchange gets two renames instead: <install> to <install>.pivora-old, <install>.pivora-new to
// <install>. Between them nothing stands at the install path: every start (the application's
// own, the launcher's command, the next install) first finishes that swap if the new folder
// still matches its manifest, else moves the old one back.
//
// The result file says how it went: "running <version>" while it works, then "installed" or
// "failed". An install holds the lock file for as long as it runs, so a start can tell an
// install under way from one that was cut short.
class InstallSwap {
public:
    InstallSwap() = delete;

    // Where an installed folder's install keeps its state.
    struct Places {
        QString installFolder;
        QString executable;  // the program, relative to installFolder
        QString resultFile;
        QString lockFile;
    };

    struct Arguments {
        Places places;
        QString source;  // the staged application folder, already checked by the updater
        qint64 processId = 0;
        bool relaunch = false;
        int waitTries = 600;  // tenths of a second to wait for the application to end
    };

    // The moments an install can be cut short at, for the tests that cut it there.
    enum class Step { copied, exchanged, movedAside, movedIn, removingOld };
    struct Seam {
        std::function<void(Step)> reached;
        // Behaves as a file system that refuses the exchange (EINVAL).
        bool refuseExchange = false;
    };

    // The installer program's arguments, in one order for both ends.
    static QStringList commandLine(const Arguments& arguments);
    static std::optional<Arguments> fromCommandLine(const QStringList& words);
    // Starts the installer program `installer` detached, its output discarded; false when it
    // could not. Paths travel as separate arguments, never through a shell.
    static bool launch(const QString& installer, const Arguments& arguments);

    // The whole install, in the process that runs after the application: waits for it to end,
    // swaps, removes the old folder and the staged copy, starts the program again when asked.
    // True when the new version is in place.
    static bool install(const Arguments& arguments, const Seam& seam);
    static bool install(const Arguments& arguments);

    enum class Recovery {
        nothingToDo,
        busy,       // an install is under way; left to it
        cleanedUp,  // the install path was whole; what was left beside it is gone
        movedIn,    // the new folder matched its manifest and took the install path
        movedBack,  // the old folder took the install path again
        stuck,      // nothing whole could be put at the install path
    };
    // Finishes a swap cut short between its two renames and removes the folders an interrupted
    // install left beside the install path. Touches nothing while an install holds the lock.
    static Recovery finishInterrupted(const Places& places);
    // Whether an install holds the lock now.
    static bool underWay(const Places& places);

    static QString newFolder(const QString& installFolder) { return installFolder + QStringLiteral(".pivora-new"); }
    static QString oldFolder(const QString& installFolder) { return installFolder + QStringLiteral(".pivora-old"); }

    // The result file's mark while an install of `version` runs.
    static QString runningMark(const QString& version) { return QStringLiteral("running ") + version; }
};

}  // namespace pivora
