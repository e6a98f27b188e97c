#pragma once

#include <QDateTime>
#include <QString>

namespace pivora {

class Updater;

// The one line that says where the updater stands ("Checking…", "Version 2.1 is available.",
// "Last checked 5 minutes ago." …), for every settings view that shows the updater. The time
// of the last check is told relative to `now`.
QString updateStatusText(const Updater& updater, const QDateTime& now);

// "New versions download in the background and install when you quit <app>.": what the
// automatic-download switch does; in a build that cannot check for updates, that it cannot.
QString automaticDownloadCaption(const Updater& updater);

// Whether this build can check for updates at all: it names a secure (https) feed address. A
// build without one (a build tree, a package of the distribution's) never checks, so every view
// shows its automatic downloads off and unavailable, whatever the stored preference says.
bool canCheckForUpdates(const Updater& updater);

// The automatic-download switch as a view shows it: on only where the build can check.
bool showsAutomaticDownloads(const Updater& updater);

}  // namespace pivora
