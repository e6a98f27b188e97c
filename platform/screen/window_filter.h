#pragma once

#include <cstdint>

#include "platform/screen/source_provider.h"

namespace lumivid {

// A client window as the window manager lists it, before the recordable ones are chosen.
struct WindowCandidate {
    WindowInfo info;
    bool normal = true;    // _NET_WM_WINDOW_TYPE is absent or NORMAL: the desktop's layer 0
    bool onScreen = true;  // mapped and not minimised
};

// The smallest window worth offering is larger than this in both directions.
inline constexpr int kMinimumWindowWidth = 160;
inline constexpr int kMinimumWindowHeight = 120;

// Whether a window is offered for recording: a normal window on screen, wider than 160 and
// taller than 120 pixels, with an application name, and not of `ownProcessId`.
bool isRecordableWindow(const WindowCandidate& candidate, int64_t ownProcessId);

}  // namespace lumivid
