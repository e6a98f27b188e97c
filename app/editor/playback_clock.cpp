#include "app/editor/playback_clock.h"

namespace lumivid {

PlaybackClock::PlaybackClock(QObject* parent) : QObject(parent) {}

PlaybackClock::~PlaybackClock() = default;

void PlaybackClock::setTime(double seconds) {
    if (seconds == time_) return;
    time_ = seconds;
    emit timeChanged(time_);
}

void PlaybackClock::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    isPlaying_ = playing;
    emit isPlayingChanged(isPlaying_);
}

}  // namespace lumivid
