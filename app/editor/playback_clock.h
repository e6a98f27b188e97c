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
    bool isPlaying() const { return isPlaying_; }

    // Each tells its listeners only when the value changes.
    void setTime(double seconds);
    void setPlaying(bool playing);

signals:
    void timeChanged(double seconds);
    void isPlayingChanged(bool playing);

private:
    double time_ = 0;
    bool isPlaying_ = false;
};

}  // namespace lumivid
