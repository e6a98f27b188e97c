#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace lumivid {

// "Recording " and the moment the hand-over names the reel, "MMM d, HH:mm" in the user's
// locale: Recording Mar 5, 14:07.
QString recordingName(const QDateTime& when, const QLocale& locale = QLocale());

}  // namespace lumivid
