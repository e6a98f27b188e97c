/*
 * Decides which listed windows are offered for recording: every test must pass, so a window
 * exactly 160 pixels wide is refused.
 */
#include "platform/screen/window_filter.h"

namespace lumivid {

bool isRecordableWindow(const WindowCandidate& candidate, int64_t ownProcessId) {
    const WindowInfo& info = candidate.info;
    return candidate.normal && candidate.onScreen && info.frame.width() > kMinimumWindowWidth &&
           info.frame.height() > kMinimumWindowHeight && !info.appName.empty() && info.processId != ownProcessId;
}

}  // namespace lumivid
