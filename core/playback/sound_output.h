#pragma once

#include <memory>
#include <optional>

#include "core/composition/reel_composition.h"

namespace lumivid {

// Where the player's sound goes, and the clock it keeps while it plays: what has left the
// speaker, not what was handed to it. The player keeps time with a steady clock of its own
// whenever playedSeconds() has nothing to say (no device, no sound track, a device that
// failed), and tests put a hand-driven one here.
//
// All calls come from the player's thread; an output does its work on threads of its own.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // The composition whose sound plays from now on; what plays stops. An output opens the
    // sound away from the caller's thread; one that cannot open it stays silent and says so in
    // the log, and playedSeconds() then has nothing to say.
    virtual void setComposition(std::shared_ptr<const ReelComposition> composition) = 0;
    // Plays from output second `outputSeconds`, dropping whatever was queued before.
    virtual void start(double outputSeconds) = 0;
    // Stops at once, dropping what is queued.
    virtual void stop() = 0;
    // The output second leaving the speaker now, between start() and stop(); none when no sound
    // plays, and none while the output is still getting ready (opening its device, reading the
    // sound), so the player's steady clock keeps the time meanwhile. Once ready, the sound joins
    // where that clock has got to since start(), and the time stands there until the device
    // begins to play.
    virtual std::optional<double> playedSeconds() const = 0;
};

}  // namespace lumivid
