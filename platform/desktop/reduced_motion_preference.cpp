/*
 * Checks the LUMIVID_REDUCED_MOTION override first; any other value, unset included, falls through
 * to the desktop setting, and only an explicit false there means less motion.
 */
#include "platform/desktop/reduced_motion_preference.h"

#include <optional>

#include <QByteArray>
#include <QtGlobal>

namespace lumivid {

bool wantsReducedMotion(DesktopSettings& settings) {
    const QByteArray override = qgetenv("LUMIVID_REDUCED_MOTION");
    if (override == "1") return true;
    if (override == "0") return false;
    const std::optional<bool> animations = settings.animationsEnabled();
    return animations.has_value() && !*animations;
}

}  // namespace lumivid
