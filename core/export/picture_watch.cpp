#include "core/export/picture_watch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/model/time_format.h"

namespace lumivid {

namespace {

// Sums of frame lengths come out a hair above the tenth they make up.
constexpr double kLengthSlack = 1e-6;

}  // namespace

std::string PictureWatch::lengthText(double seconds) {
    const double tenths = std::max(1.0, std::ceil(seconds * 10.0 - kLengthSlack));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", tenths / 10.0);
    return text;
}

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
    const bool frozen = cutShort || (lag > kLagSeconds && (damageNear || last_ != Trouble::none));
    const Trouble now = frozen ? Trouble::frozen : read.damaged ? Trouble::damaged : Trouble::none;
    const Trouble before = std::exchange(last_, now);
    if (now != Trouble::frozen) inFirstFreeze_ = false;
    if (now != Trouble::damaged) inFirstDamage_ = false;
    if (now == Trouble::none) return;

    if (now == Trouble::damaged) {
        damagedSeconds_ += frameSeconds;
        if (before != Trouble::damaged && !firstDamage_) {
            firstDamage_ = Stretch{outputSeconds, 0.0};
            inFirstDamage_ = true;
        }
        if (inFirstDamage_) firstDamage_->lengthSeconds = outputSeconds + frameSeconds - firstDamage_->atSeconds;
        return;
    }

    frozenSeconds_ += frameSeconds;
    // A freeze that starts out of whole pictures stands still from where the last true one
    // began to show: the frames since were lost as well, though the lag was still within what
    // a healthy recording shows when they were drawn. One that follows damaged pictures starts
    // here; those frames are counted as damaged.
    double from = outputSeconds;
    if (before == Trouble::none) {
        from = gotSinceOutput_;
        frozenSeconds_ += std::max(0.0, outputSeconds - gotSinceOutput_ - frameSeconds);
    }
    if (before != Trouble::frozen) {
        freezeFrom_ = from;
        if (!firstFreeze_) {
            firstFreeze_ = Freeze{from, 0.0, false};
            inFirstFreeze_ = true;
        }
    }
    // The pictures stopped where the freeze that the movie's end turns into a cut began.
    if (cutShort && !cutAt_) cutAt_ = freezeFrom_;
    if (inFirstFreeze_) {
        firstFreeze_->lengthSeconds = outputSeconds + frameSeconds - firstFreeze_->atSeconds;
        firstFreeze_->cutShort = firstFreeze_->cutShort || cutShort;
    }
}

Status PictureWatch::verdict(const std::string& reelName) const {
    // A movie cut short is never the whole reel, however little of it is missing.
    if (!cutAt_ && lostSeconds() <= kMostLostSeconds) return success();
    const std::string reel = "“" + reelName + "”";
    if (cutAt_) {
        const std::string at = formatTime(*cutAt_);
        return Error{ErrorDomain::exporting,
                     "The recording of " + reel + " stops giving pictures at " + at +
                         ", before its end — its raw.mov may have been cut short. The movie would freeze there, so "
                         "it wasn’t saved. Render a copy trimmed to end at " + at + ", or record again.",
                     "no pictures from output " + std::to_string(*cutAt_) + " s on"};
    }
    const bool froze = frozenSeconds_ > 0;
    const bool damaged = damagedSeconds_ > 0;
    const double from = std::min(froze ? firstFreeze_->atSeconds : firstDamage_->atSeconds,
                                 damaged ? firstDamage_->atSeconds : firstFreeze_->atSeconds);
    std::string lost;
    std::string shows;
    if (froze && damaged) {
        lost = "lost for " + lengthText(frozenSeconds_) + " and damaged for " + lengthText(damagedSeconds_);
        shows = "freeze and show the damage there";
    } else if (froze) {
        lost = "lost for " + lengthText(frozenSeconds_);
        shows = "freeze there";
    } else {
        lost = "damaged for " + lengthText(damagedSeconds_);
        shows = "show the damage";
    }
    return Error{ErrorDomain::exporting,
                 "The recording of " + reel + " is damaged: from " + formatTime(from) + " its pictures are " + lost +
                     ". The movie would " + shows + ", so it wasn’t saved. Cut that part away and render again.",
                 "frozen " + std::to_string(frozenSeconds_) + " s and damaged " + std::to_string(damagedSeconds_) +
                     " s of pictures from output " + std::to_string(from) + " s"};
}

std::string PictureWatch::note() const {
    // Each kind where it first shows, for as long as it lasts in all, the earlier first.
    std::vector<std::pair<double, std::string>> parts;
    if (firstFreeze_) {
        parts.emplace_back(firstFreeze_->atSeconds, "freezes at " + formatTime(firstFreeze_->atSeconds) + " for " +
                                                        lengthText(frozenSeconds_));
    }
    if (firstDamage_) {
        parts.emplace_back(firstDamage_->atSeconds, "is damaged at " + formatTime(firstDamage_->atSeconds) +
                                                        " for " + lengthText(damagedSeconds_));
    }
    if (parts.empty()) return {};
    std::stable_sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string said = "The picture " + parts.front().second;
    if (parts.size() > 1) said += " and " + parts.back().second;
    return said + ", where the recording is damaged.";
}

}  // namespace lumivid
