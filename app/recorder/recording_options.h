#pragma once

#include <QObject>

namespace lumivid {

struct BoolSetting;
class SettingsStore;

// The recorder's three switches: the microphone, the camera bubble and the countdown. Read from
// the settings when made, written back only when they change here, and following a change
// written elsewhere (Settings, General) at once, so it holds for the next recording.
class RecordingOptions : public QObject {
    Q_OBJECT

public:
    explicit RecordingOptions(SettingsStore& settings, QObject* parent = nullptr);

    bool micOn() const { return micOn_; }
    bool cameraOn() const { return cameraOn_; }
    bool countdownOn() const { return countdownOn_; }
    void setMicOn(bool on);
    void setCameraOn(bool on);
    void setCountdownOn(bool on);

signals:
    void changed();

private:
    void set(bool& option, BoolSetting setting, bool on);

    SettingsStore& settings_;
    bool micOn_ = false;
    bool cameraOn_ = false;
    bool countdownOn_ = true;
};

}  // namespace lumivid
