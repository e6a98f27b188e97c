#include "app/editor/playback_clock.h"

namespace lumivid {

PlaybackClock::PlaybackClock(QObject* parent) : QObject(parent) {}

PlaybackClock::~PlaybackClock() = default;

void PlaybackClock::setTime(double seconds, double outputSeconds) {
    // A new timeline moves the output time under a playhead that stays in the recording.
    if (seconds == time_ && outputSeconds == outputTime_) return;
    time_ = seconds;
    outputTime_ = outputSeconds;
    emit timeChanged(time_);
}

void PlaybackClock::setPlaying(bool playing) {
    if (playing == isPlaying_) return;
    isPlaying_ = playing;
    emit isPlayingChanged(isPlaying_);
}

}  // namespace lumivid
