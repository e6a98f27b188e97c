/*
 * Builds a reel's default name from a moment, written in the given locale.
 */
#include "app/recorder/recording_name.h"

namespace lumivid {

QString recordingName(const QDateTime& when, const QLocale& locale) {
    return QStringLiteral("Recording ") + locale.toString(when, QStringLiteral("MMM d, HH:mm"));
}

}  // namespace lumivid
