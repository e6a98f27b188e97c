#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include "platform/desktop/settings_program.h"

namespace lumivid {

// The settings program of a Linux desktop: GNOME's (on its Privacy page), KDE's or Xfce's. The
// session's own desktop (XDG_CURRENT_DESKTOP) comes first, so a KDE session with GNOME's tools
// installed opens KDE's; on any other desktop, the first of them that is installed.
class LinuxSettingsProgram final : public SettingsProgram {
public:
    // How a program is found and started; the path search and a detached QProcess when empty.
    struct Launcher {
        std::function<QString(const QString& name)> find;  // its path, empty when not installed
        std::function<bool(const QString& path, const QStringList& arguments)> start;
    };
    struct Command {
        QString path;
        QStringList arguments;
        bool operator==(const Command&) const = default;
    };

    // `desktop` as XDG_CURRENT_DESKTOP gives it ("ubuntu:GNOME"); the process's when none.
    explicit LinuxSettingsProgram(std::optional<QString> desktop = std::nullopt, Launcher launcher = {});

    Status openScreenRecordingPage() override;
    // What openScreenRecordingPage() starts; none when no settings program is installed.
    std::optional<Command> command() const;

private:
    QString desktop_;
    Launcher launcher_;
};

}  // namespace lumivid
