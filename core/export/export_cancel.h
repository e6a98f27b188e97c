#pragma once

#include "core/pipeline/stop_flag.h"

namespace lumivid {

// The stop flag of one export, shared by the caller (a Stop button, a hook) and the export's
// threads, which look at it before each next frame or stretch of sound. A stopped export ends
// with cancellationError().
using ExportCancel = StopFlag;

}  // namespace lumivid
