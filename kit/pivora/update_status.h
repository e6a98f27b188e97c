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
// automatic-download switch does.
QString automaticDownloadCaption(const Updater& updater);

}  // namespace pivora
