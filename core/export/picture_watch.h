#pragma once

#include <optional>
#include <string>

#include "core/common/error.h"
#include "core/composition/composition_frame_source.h"

namespace lumivid {

// Watches the recording's pictures as a render takes them, in output order, for the ways a
// damaged recording shows: the movie stops giving pictures before its end (cut short), the
// decoder passes over damaged pictures, each time leaving the picture before standing in (the
// picture freezes), or it hands out pictures that are not the recording's as it was made
// (damaged: partly made up by the decoder, or predicted from such a picture and smeared). A
// recording whose own frames are far apart (a stalled capture) is no damage: it is shown as it
// was recorded.
//
// A movie that stops giving pictures more than kEndLagSeconds before the end fails the render,
// and so does more than kMostLostSeconds of output without a true picture, frozen or damaged; a
// shorter loss lets it finish with a note of where the picture froze or was damaged.
class PictureWatch {
public:
    // What a render may lose and still be the user's movie: a few frames hidden in a second
    // are not worth a failed render, a frozen or damaged stretch longer than this is.
    static constexpr double kMostLostSeconds = 1.0;
    // A picture this much older than the time asked for is a frozen one (the recording's own
    // frames are a sixtieth to a tenth of a second apart).
    static constexpr double kLagSeconds = 0.15;
    // At the movie's end the sound may run on a little past the last picture: only a longer
    // lag there is a cut.
    static constexpr double kEndLagSeconds = 0.5;

    // Called for output frames in order; `frameSeconds` is an output frame's length.
    void observe(double outputSeconds, double frameSeconds, const CompositionPictures& pictures);

    // Output seconds shown without a true picture: frozen and damaged together.
    double lostSeconds() const { return frozenSeconds_ + damagedSeconds_; }

    // The first place the picture froze, in output seconds, and for how long; none while all
    // pictures came.
    struct Freeze {
        double atSeconds = 0;
        double lengthSeconds = 0;
        bool cutShort = false;  // the movie stopped giving pictures there
    };
    const std::optional<Freeze>& firstFreeze() const { return firstFreeze_; }
    // The first stretch of damaged pictures, in output seconds; none while every picture shown
    // was whole.
    struct Stretch {
        double atSeconds = 0;
        double lengthSeconds = 0;
    };
    const std::optional<Stretch>& firstDamage() const { return firstDamage_; }

    // The render's failure when too much was lost (naming the reel `reelName`), else success.
    Status verdict(const std::string& reelName) const;
    // What a finished render says of a short freeze or damage; empty when every picture was
    // whole.
    std::string note() const;

    // A length as the note and the failure write it: in tenths of a second, rounded up, so a
    // single frame never reads as "0.0 s".
    static std::string lengthText(double seconds);

private:
    enum class Trouble { none, frozen, damaged };

    double frozenSeconds_ = 0;
    double damagedSeconds_ = 0;
    std::optional<Freeze> firstFreeze_;
    std::optional<Stretch> firstDamage_;
    Trouble last_ = Trouble::none;
    bool inFirstFreeze_ = false;
    bool inFirstDamage_ = false;
    double freezeFrom_ = 0;  // where the freeze going on began
    // Where the freeze began in which the movie stopped giving pictures.
    std::optional<double> cutAt_;
    int errorsSeen_ = 0;
    int errorsBeforeGot_ = 0;  // the count before the picture shown was fetched
    std::optional<double> gotSeconds_;
    double gotSinceOutput_ = 0;  // the output time the picture shown last began to show
};

}  // namespace lumivid
