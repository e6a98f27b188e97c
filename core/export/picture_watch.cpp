#include "core/export/picture_watch.h"

#include <algorithm>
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
    if (!gotSeconds_ || read.gotSeconds != *gotSeconds_) {
        gotSinceOutput_ = outputSeconds;
        errorsBeforeGot_ = errorsSeen_;
    }
    gotSeconds_ = read.gotSeconds;
    errorsSeen_ = read.decodeErrors;
    const double lag = read.wantedSeconds - read.gotSeconds;
    const bool cutShort = read.ended && lag > kEndLagSeconds;
    // The reader decodes one picture ahead, so damage right after a picture is counted in the
    // very read that delivers it, while the lag is still small: damage counted since the
    // picture shown was fetched is what makes its lag a loss. A loss goes on as long as the
    // picture lags.
    const bool damageNear = read.decodeErrors > errorsBeforeGot_;
    const bool lost = read.damaged || cutShort || (lag > kLagSeconds && (damageNear || inFreeze_));
    if (!lost) {
        inFreeze_ = false;
        return;
    }
    lostSeconds_ += frameSeconds;
    // The frames since the picture stuck were lost as well, though the lag was still within
    // what a healthy recording shows when they were drawn.
    if (!inFreeze_ && !read.damaged) lostSeconds_ += std::max(0.0, outputSeconds - gotSinceOutput_ - frameSeconds);
    cutShort_ = cutShort_ || cutShort;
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
    // A movie cut short is never the whole reel, however little of it is missing.
    if ((lostSeconds_ <= kMostLostSeconds && !cutShort_) || !first_) return success();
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
