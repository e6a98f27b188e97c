#pragma once

#include <QString>
#include <QStringList>

namespace lumivid::e2e {

// The application's windows by their titles, as patterns for xdotool.
inline const QString kMainWindowTitle = QStringLiteral("^Lumivid$");
inline const QString kRecordingBarTitle = QStringLiteral("^Lumivid Recording Bar$");

// Runs xdotool with these arguments on `display` (this process's DISPLAY when empty) and gives
// what it printed.
QString xdotool(const QStringList& arguments, const QString& display = {});
// The ids of the visible X11 windows whose title matches `pattern`.
QStringList windowsNamed(const QString& pattern, const QString& display = {});

}  // namespace lumivid::e2e
