#pragma once

#include "platform/desktop/desktop_settings.h"

namespace lumivid {

// Whether the user wants less motion. LUMIVID_REDUCED_MOTION decides when set to "1" (less
// motion) or "0" (full motion), so tests and demo recordings get the same result on any
// desktop; otherwise the desktop's enable-animations setting does, and a desktop that does not
// say leaves motion on. Read afresh on every call.
bool wantsReducedMotion(DesktopSettings& settings);

}  // namespace lumivid
