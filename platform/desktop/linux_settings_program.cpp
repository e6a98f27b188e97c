/*
 * Finds and starts a desktop's settings program for screen sharing. command() walks a fixed list
 * of three programs and returns the first installed one whose desktop name appears in
 * XDG_CURRENT_DESKTOP; if none matches, it returns the first installed one.
 * openScreenRecordingPage starts that command through the Launcher, which can be replaced, and
 * reports an error when none is found or the start fails.
 */
#include "platform/desktop/linux_settings_program.h"

#include <QProcess>
#include <QStandardPaths>

#include "platform/common/platform_log.h"

namespace lumivid {

namespace {

struct Candidate {
    const char* desktop;  // as it appears, lower case, in XDG_CURRENT_DESKTOP
    const char* program;
    QStringList arguments;
};

// X11 has no per-program screen permission to grant; the privacy page is the nearest place
// where a desktop lets the user decide about screen sharing.
const Candidate kCandidates[] = {
    {"gnome", "gnome-control-center", {QStringLiteral("privacy")}},
    {"kde", "systemsettings", {}},
    {"xfce", "xfce4-settings-manager", {}},
};

QString candidateNames() {
    QStringList names;
    for (const Candidate& candidate : kCandidates) names << QString::fromLatin1(candidate.program);
    return names.join(QStringLiteral(", "));
}

}  // namespace

// Lower-cased so that "ubuntu:GNOME" contains "gnome".
LinuxSettingsProgram::LinuxSettingsProgram(std::optional<QString> desktop, Launcher launcher)
    : desktop_(desktop.value_or(qEnvironmentVariable("XDG_CURRENT_DESKTOP")).toLower()),
      launcher_(std::move(launcher)) {
    // Only a missing part of the Launcher is filled in, so a caller may replace either part alone.
    if (!launcher_.find) launcher_.find = [](const QString& name) { return QStandardPaths::findExecutable(name); };
    if (!launcher_.start) {
        launcher_.start = [](const QString& path, const QStringList& arguments) {
            return QProcess::startDetached(path, arguments);
        };
    }
}

std::optional<LinuxSettingsProgram::Command> LinuxSettingsProgram::command() const {
    std::optional<Command> fallback;
    for (const Candidate& candidate : kCandidates) {
        const QString path = launcher_.find(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) continue;
        Command found{path, candidate.arguments};
        // With desktop "kde" and both gnome-control-center and systemsettings installed, GNOME's
        // is kept as the fallback and systemsettings is returned on the next pass.
        if (desktop_.contains(QLatin1String(candidate.desktop))) return found;
        if (!fallback) fallback = std::move(found);
    }
    return fallback;
}

Status LinuxSettingsProgram::openScreenRecordingPage() {
    const auto chosen = command();
    if (!chosen) {
        // The detail names every candidate and the desktop string, so that the log shows what was
        // looked for.
        return Error{ErrorDomain::platform,
                     "Your desktop has no Settings program that Lumivid can open. Open your desktop’s "
                     "settings from its own menu.",
                     "none of " + candidateNames().toStdString() +
                         " is installed (XDG_CURRENT_DESKTOP=" + desktop_.toStdString() + ")"};
    }
    if (!launcher_.start(chosen->path, chosen->arguments)) {
        return Error{ErrorDomain::platform, "Settings couldn’t be opened.",
                     "could not start " + (QStringList{chosen->path} + chosen->arguments).join(u' ').toStdString()};
    }
    qCInfo(lcPlatform, "opened %s", qUtf8Printable(chosen->path));
    return success();
}

}  // namespace lumivid
