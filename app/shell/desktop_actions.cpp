#include "app/shell/desktop_actions.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace lumivid {

bool DesktopActions::openScreenRecordingSettings() {
    // X11 has no per-program screen permission to grant; the privacy panel is the nearest
    // place where a desktop lets the user decide about screen sharing.
    const struct {
        const char* program;
        QStringList arguments;
    } candidates[] = {
        {"gnome-control-center", {QStringLiteral("privacy")}},
    };
    for (const auto& candidate : candidates) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (!program.isEmpty() && QProcess::startDetached(program, candidate.arguments)) return true;
    }
    return false;
}

}  // namespace lumivid
