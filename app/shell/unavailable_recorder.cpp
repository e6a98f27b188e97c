/*
 * Stands in for the recorder where recording is not built in: opening the bar raises a warning
 * toast.
 */
#include "app/shell/unavailable_recorder.h"

#include "app/polish/toaster.h"
#include "app/theme/ink.h"

namespace lumivid {

void UnavailableRecorder::openBar() {
    toaster_.show(tr("Recording is not part of this build yet"), QStringLiteral("record.circle"), Ink::warn());
}

}  // namespace lumivid
