#pragma once

namespace lumivid {

// Whether the user asked for less motion. Read afresh on every call, so a change takes effect
// on the next animation without a restart. For now LUMIVID_REDUCED_MOTION=1 switches it on;
// the desktop's own setting (GNOME's enable-animations) comes with the platform layer.
bool reducedMotion();

}  // namespace lumivid
