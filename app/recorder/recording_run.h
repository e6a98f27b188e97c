#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/polish/clock.h"
#include "app/recorder/capture_session.h"
#include "app/recorder/device_loss.h"
#include "app/recorder/recorded_window_follow.h"
#include "app/recorder/recording_disk_watch.h"
#include "core/recording/event_logger.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

class RecordingPreparation;
class SettingsStore;
struct RecorderServices;

// The recording under way: its capture session and pointer log, the elapsed time with its
// pauses (one reading of the host clock for the movie, the log and the time shown), and the
// tick that counts the time and drives the window follow and the disk watch (whose answer comes
// later, on the main thread). The elapsed time, the pauses and the devices that stopped stay
// after the stop, for the movie being saved, until the next recording begins. Main thread only.
class RecordingRun : public QObject {
    Q_OBJECT

public:
    static constexpr std::int64_t kTickMs = 100;

    // `services` outlives the run (both are the controller's).
    explicit RecordingRun(const RecorderServices& services, QObject* parent = nullptr);
    ~RecordingRun() override;

    bool isRunning() const { return session_ != nullptr; }
    // Whether recording `serial` is the one under way.
    bool isRunning(int serial) const { return session_ && serial_ == serial; }
    double elapsed() const { return elapsed_; }
    bool isPaused() const { return isPaused_; }
    const PauseClock& pauses() const { return pauses_; }
    const DeviceLoss& deviceLoss() const { return deviceLoss_; }

    // The devices are open: the movie, the pointer log and the elapsed time begin at `now`, and
    // the tick runs.
    void begin(RecordingPreparation& preparation, double now);
    // Asks the running pointer source what this desktop keeps from it (the reel says why it has
    // no pointer data) and returns what the user has not heard of yet, in the words of one toast,
    // marked as told in `settings`; empty when there is nothing new.
    QString pointerLimitsToTell(SettingsStore& settings);
    void togglePause();
    void stopTicks();

    // What the stop hands on to be saved.
    struct Stopped {
        std::shared_ptr<CaptureSession> session;
        std::unique_ptr<EventLogger> logger;
        PauseClock pauses;
        double elapsed = 0;
        int serial = 0;
    };
    // Ends the recording at `now`: the last pause ends there, in both clocks, the pointer and the
    // sources stop, and nothing is under way here any more.
    Stopped stop(double now);
    // Stops the sources without saving anything: the controller is going.
    void halt();

    // The library's disk as the recording under way watches it.
    const RecordingDiskWatch& diskWatch() const { return disk_; }

    // Where, in seconds of this recording, host time `hostSeconds` lies.
    double recordedAt(double hostSeconds) const;
    // `device` stopped at `seconds` of the recording; the recording goes on without it.
    void deviceStopped(CaptureDevice device, double seconds);
    // A new recording is being prepared: nothing has stopped yet.
    void forgetDeviceLoss() { deviceLoss_ = {}; }
    // For the saved reel: what stopped, and whether the desktop drew the pointer into the
    // picture; the next recording starts without either.
    DeviceLoss takeDeviceLoss();
    bool takePointerInPicture();

    // The screenshot tour's state, with nothing under way.
    void stage(double elapsed, bool paused);

signals:
    // The elapsed time moved on.
    void ticked();
    // The disk is nearly full: the recording should stop and keep what it has.
    void diskNearlyFull();

private:
    void scheduleTick();
    void tick();

    const RecorderServices& services_;
    std::shared_ptr<CaptureSession> session_;
    std::unique_ptr<EventLogger> logger_;
    RecordedWindowFollow window_;
    RecordingDiskWatch disk_;
    int serial_ = 0;
    double startHost_ = 0;
    PauseClock pauses_;
    bool isPaused_ = false;
    double elapsed_ = 0;
    int ticks_ = 0;
    std::optional<Clock::TimerId> tickTimer_;
    DeviceLoss deviceLoss_;
    // The recording's desktop handed out no pointer positions: the pointer is in the picture.
    bool pointerInPicture_ = false;
};

}  // namespace lumivid
