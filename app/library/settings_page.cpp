/*
 * Looks for a desktop settings program on the path in the fixed order GNOME, KDE, Xfce. It returns
 * the one whose desktop name appears in XDG_CURRENT_DESKTOP, else the first one found, else none.
 */
#include "app/library/settings_page.h"

#include <QProcess>
#include <QStandardPaths>

namespace lumivid {

std::optional<SettingsPage> SettingsPage::find() {
    // The desktop the session runs first, so a KDE session with GNOME's tools installed opens
    // KDE's settings.
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    struct Candidate {
        const char* desktop;
        const char* program;
        QStringList arguments;
    };
    const Candidate candidates[] = {
        {"gnome", "gnome-control-center", {QStringLiteral("privacy")}},
        {"kde", "systemsettings", {}},
        {"xfce", "xfce4-settings-manager", {}},
    };
    std::optional<SettingsPage> fallback;
    for (const Candidate& candidate : candidates) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(candidate.program));
        if (path.isEmpty()) {
            continue;
        }
        SettingsPage page{path, candidate.arguments};
        // Substring match on the lowercased variable, so a value such as "ubuntu:gnome" still
        // matches gnome.
        if (desktop.contains(QString::fromLatin1(candidate.desktop))) {
            return page;
        }
        if (!fallback) {
            fallback = page;
        }
    }
    return fallback;
}

// Detached, so the settings program runs on after Lumivid exits.
bool SettingsPage::open() const { return QProcess::startDetached(program, arguments); }

}  // namespace lumivid
