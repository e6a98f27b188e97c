#pragma once

#include <QString>

namespace pivora {

// The small shell script that replaces the installed folder after the application has ended.
// It first writes "running <its process id>" to the result file, so that a start of the
// application can tell an install under way from one that was killed; waits up to a minute for the process to go (and
// gives up, changing nothing, if it does not); copies the staged folder beside the installed one; swaps the two by
// renaming, keeping the old one as <folder>.pivora-old until the new one is in place and putting it back if not;
// removes the staged copy; writes "installed" or "failed" to the result file; and starts the program again when asked.
class InstallScript {
public:
    InstallScript() = delete;

    struct Arguments {
        qint64 processId = 0;
        QString source;       // the staged application folder
        QString destination;  // the installed application folder
        bool relaunch = false;
        QString executable;  // relative to destination
        QString resultFile;
        int waitTries = 600;  // tenths of a second to wait for the application to end
    };

    static QString text();
    // Starts `shell` with the script, detached, its output discarded; false when it could not.
    static bool launch(const QString& shell, const Arguments& arguments);
};

}  // namespace pivora
