/*
 * Defines the recorder's Qt logging category, lumivid.recorder.
 */
#include "app/recorder/recorder_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(recorderLog, "lumivid.recorder")

}  // namespace lumivid
