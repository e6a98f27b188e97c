#pragma once

#include <QObject>

namespace lumivid {

// The editor's playhead, apart from its model: it moves 60 times a second while the reel
// plays, and only the views that show the playhead follow it, not everything that follows the
// model. Main thread.
class PlaybackClock : public QObject {
    Q_OBJECT

public:
    explicit PlaybackClock(QObject* parent = nullptr);
    ~PlaybackClock() override;

    // Source seconds: time in the recording.
    double time() const { return time_; }
    // The same moment in the finished video, as the player had it: the timecode shows it
    // without converting the playhead back through the time map at every frame.
    double outputTime() const { return outputTime_; }
    bool isPlaying() const { return isPlaying_; }

    // Each tells its listeners only when a value changes.
    void setTime(double seconds, double outputSeconds);
    void setPlaying(bool playing);

signals:
    void timeChanged(double seconds);
    void isPlayingChanged(bool playing);

private:
    double time_ = 0;
    double outputTime_ = 0;
    bool isPlaying_ = false;
};

}  // namespace lumivid
