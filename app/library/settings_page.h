#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace lumivid {

// The desktop's own settings program, where the permission sheet sends the user: GNOME's,
// KDE's or Xfce's, opened on its privacy page where it has one. None where the desktop
// offers no settings program.
struct SettingsPage {
    QString program;
    QStringList arguments;

    static std::optional<SettingsPage> find();
    // Starts the program on its own; false when it could not be started.
    bool open() const;
};

}  // namespace lumivid
