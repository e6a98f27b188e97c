/*
 * Runs xdotool, optionally on another X display, and lists the visible windows by their title.
 */
#include "e2e/common/x11_windows.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace lumivid::e2e {

QString xdotool(const QStringList& arguments, const QString& display) {
    QProcess process;
    // Only a non-empty display replaces DISPLAY; otherwise the child inherits this process's
    // environment.
    if (!display.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", display);
        process.setProcessEnvironment(environment);
    }
    process.start("xdotool", arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList windowsNamed(const QString& pattern, const QString& display) {
    const QString found = xdotool({"search", "--onlyvisible", "--name", pattern}, display);
    // An empty answer means no match, and splitting it would give one empty id.
    return found.isEmpty() ? QStringList{} : found.split('\n');
}

}  // namespace lumivid::e2e
