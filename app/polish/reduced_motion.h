#pragma once

namespace lumivid {

// Whether the user asked for less motion. Read afresh on every call, so a change takes effect
// on the next animation without a restart. LUMIVID_REDUCED_MOTION=1 or 0 decides when set;
// otherwise the desktop's own setting (GNOME's enable-animations) does.
bool reducedMotion();

}  // namespace lumivid
