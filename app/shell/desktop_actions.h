#pragma once

#include <QString>

namespace lumivid {

// Small requests to the desktop that the shell's buttons make.
struct DesktopActions {
    DesktopActions() = delete;

    // The desktop's settings on screen sharing and privacy (GNOME's Privacy panel); false when
    // no settings program could be started.
    static bool openScreenRecordingSettings();
};

}  // namespace lumivid
