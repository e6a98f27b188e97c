#include "app/polish/reduced_motion.h"

#include "platform/desktop/gio_desktop_settings.h"
#include "platform/desktop/reduced_motion_preference.h"

namespace lumivid {

bool reducedMotion() {
    // One settings object for the process: this is asked on every paint of some controls, and
    // each new GSettings object subscribes to the desktop's change notices afresh. Its reads
    // still go to the backend each time, so a change in the desktop shows on the next call.
    static GioDesktopSettings desktop;
    return wantsReducedMotion(desktop);
}

}  // namespace lumivid
