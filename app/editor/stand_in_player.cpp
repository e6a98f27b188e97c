/*
 * Plays by arithmetic alone: the time is the paused position plus the steady-clock seconds since
 * play began, capped at the composition's duration. Nothing runs in the background.
 */
#include "app/editor/stand_in_player.h"

#include <algorithm>

namespace lumivid {

StandInPlayer::StandInPlayer() = default;

StandInPlayer::~StandInPlayer() = default;

Status StandInPlayer::replace(std::shared_ptr<const ReelComposition> composition,
                              std::shared_ptr<const FrameRenderer> /*renderer*/, QSize /*size*/) {
    pause();
    composition_ = std::move(composition);
    // pause() first stores the time under the old composition. The clamp then keeps it within a
    // shorter new one.
    position_ = std::min(position_, duration());
    return success();
}

void StandInPlayer::setRenderer(std::shared_ptr<const FrameRenderer> /*renderer*/, QSize /*size*/) {}

double StandInPlayer::duration() const { return composition_ ? composition_->duration() : 0.0; }

void StandInPlayer::play() {
    if (!composition_ || playingSince_) return;
    // Playing from the end starts over at 0.
    if (position_ >= duration()) position_ = 0;
    playingSince_ = Steady::now();
}

void StandInPlayer::pause() {
    position_ = currentTime();
    playingSince_.reset();
}

bool StandInPlayer::isPlaying() const {
    // It stops by itself at the end, as a player does.
    return playingSince_.has_value() && currentTime() < duration();
}

void StandInPlayer::seek(double outputSeconds) {
    const double target = outputSeconds > 0 ? std::min(outputSeconds, duration()) : 0.0;
    // While playing, restarting the clock makes the target the new start point: seek(3) read 2 s
    // later gives 5.
    if (playingSince_) playingSince_ = Steady::now();
    position_ = target;
}

double StandInPlayer::currentTime() const {
    if (!playingSince_) return position_;
    const double played = std::chrono::duration<double>(Steady::now() - *playingSince_).count();
    return std::min(position_ + played, duration());
}

}  // namespace lumivid
