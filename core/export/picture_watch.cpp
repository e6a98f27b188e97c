#include "core/export/picture_watch.h"

#include <cmath>
#include <cstdio>

#include "core/model/time_format.h"

namespace lumivid {

namespace {

std::string seconds(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

}  // namespace

void PictureWatch::observe(double outputSeconds, double frameSeconds, const CompositionPictures& pictures) {
    if (!pictures.screenRead) return;
    const CompositionPictures::ScreenRead& read = *pictures.screenRead;
    if (!gotSeconds_ || read.gotSeconds != *gotSeconds_) gotSinceOutput_ = outputSeconds;
    gotSeconds_ = read.gotSeconds;
    const bool newErrors = read.decodeErrors > errorsSeen_;
    errorsSeen_ = read.decodeErrors;
    const double lag = read.wantedSeconds - read.gotSeconds;
    const bool cutShort = read.ended && lag > kEndLagSeconds;
    // A lag counts as lost only where the decoder found damage as it began (or the movie ran
    // out); it goes on as long as the picture lags.
    const bool lost = read.damaged || cutShort || (lag > kLagSeconds && (newErrors || inFreeze_));
    if (!lost) {
        inFreeze_ = false;
        return;
    }
    lostSeconds_ += frameSeconds;
    if (!inFreeze_ && !first_) {
        // The picture stood still from where the last true one began to show.
        first_ = Freeze{read.damaged ? outputSeconds : gotSinceOutput_, 0.0, cutShort};
        inFirst_ = true;
    } else if (!inFreeze_) {
        inFirst_ = false;
    }
    inFreeze_ = true;
    if (inFirst_) first_->lengthSeconds = outputSeconds + frameSeconds - first_->atSeconds;
}

Status PictureWatch::verdict(const std::string& reelName) const {
    if (lostSeconds_ <= kMostLostSeconds || !first_) return success();
    const std::string at = formatTime(first_->atSeconds);
    const std::string reel = "“" + reelName + "”";
    std::string message;
    if (first_->cutShort) {
        message = "The recording of " + reel + " stops giving pictures at " + at +
                  ", before its end — its raw.mov may have been cut short. The movie would freeze there, so it "
                  "wasn’t saved. Render a copy trimmed to end at " + at + ", or record again.";
    } else {
        message = "The recording of " + reel + " is damaged: from " + at + " its pictures are lost for " +
                  seconds(lostSeconds_) +
                  ". The movie would freeze there, so it wasn’t saved. Cut that part away and render again.";
    }
    return Error{ErrorDomain::exporting, message,
                 "lost " + std::to_string(lostSeconds_) + " s of pictures from output " +
                     std::to_string(first_->atSeconds) + " s"};
}

std::string PictureWatch::note() const {
    if (!first_) return {};
    return "The picture freezes at " + formatTime(first_->atSeconds) + " for " + seconds(lostSeconds_) +
           ", where the recording is damaged.";
}

}  // namespace lumivid
