#pragma once

#include <QObject>
#include <QRectF>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/polish/clock.h"
#include "app/recorder/capture_source.h"
#include "app/recorder/device_check.h"
#include "app/recorder/device_loss.h"
#include "app/recorder/own_windows_policy.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_choice.h"
#include "app/recorder/recording_disk_watch.h"
#include "app/recorder/recording_handover.h"
#include "app/recorder/recording_options.h"
#include "app/recorder/recording_phase.h"
#include "app/recorder/recording_quit.h"
#include "app/recorder/recording_run.h"
#include "app/recorder/recording_staging.h"
#include "app/recorder/recording_start.h"
#include "core/model/project.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

// The one owner of a screen recording, from the user asking to record until the finished
// reel is handed to the library. It sequences the phases (idle, choosing, countdown, recording,
// finishing) and hands each step to the part that does it: the options, the choice of source,
// the start (the devices opened on a worker thread, during the countdown when there is one, so
// the interface never waits on a device), the recording under way, the stop and hand-over, the
// own-windows policy of a desktop whose frames show our windows, and the quit. Lives on the main
// thread; the capture's own threads reach it only through queued calls.
class RecordingController : public QObject {
    Q_OBJECT

public:
    using Phase = RecordingPhase;
    using Mode = RecordingMode;
    using Staging = RecordingStaging;

    static constexpr std::int64_t kCountdownStepMs = 900;
    static constexpr std::int64_t kTickMs = RecordingRun::kTickMs;
    // A recording starts only with this much free on the library's disk, and is stopped once
    // less than the margin is left.
    static constexpr std::uint64_t kStartFloorBytes = RecordingStart::kStartFloorBytes;
    static constexpr std::uint64_t kStopMarginBytes = RecordingDiskWatch::kStopMarginBytes;
    static constexpr int kSpaceCheckTicks = RecordingDiskWatch::kCheckTicks;
    // What a recording keeps from before our own windows left the screen (see OwnWindowsPolicy).
    static constexpr double kOwnWindowsGoneSeconds = OwnWindowsPolicy::kGoneSeconds;
    static constexpr double kOwnWindowsShownSeconds = OwnWindowsPolicy::kShownSeconds;

    explicit RecordingController(RecorderServices services, QObject* parent = nullptr);
    ~RecordingController() override;

    // --- The parts, for the views that show one of them ---------------------------------------
    RecordingOptions& options() { return options_; }
    const RecordingOptions& options() const { return options_; }
    const RecordingChoice& choice() const { return choice_; }
    const RecordingRun& run() const { return run_; }
    const OwnWindowsPolicy& ownWindows() const { return ownWindows_; }

    // --- State (every change emits changed()) ---------------------------------------------
    Phase phase() const { return phase_; }
    Mode mode() const { return choice_.mode(); }
    const std::vector<CaptureSource>& displays() const { return choice_.displays(); }
    const std::vector<CaptureSource>& windows() const { return choice_.windows(); }
    const std::optional<CaptureSource::Kind>& selection() const { return choice_.selection(); }
    double elapsed() const { return run_.elapsed(); }
    // The key that starts and stops a recording from any program, as bound; empty without one.
    QString hotKeyText() const;
    bool isPaused() const { return run_.isPaused(); }
    const std::optional<QRectF>& area() const { return choice_.area(); }
    const PauseClock& pauses() const { return run_.pauses(); }
    // The reel folder of the recording under way or last made, or of the start that came back
    // from the worker (which names it).
    const std::filesystem::path& folder() const { return folder_; }
    // The microphone or the camera that stopped during the recording under way (or the one
    // being saved), or was switched on but could not be used from its start: the recording goes
    // on without it. None before it begins.
    const DeviceLoss& deviceLoss() const { return run_.deviceLoss(); }
    // While choosing: for the microphone or the camera switched on but not there, why, and what
    // the recording will lack; empty when both are there or off. Looked for when the bar opens
    // and when a switch changes.
    QString deviceNote() const { return devices_.note(); }
    // The library's disk is being asked whether it can take a recording, devices are being
    // opened for a start, or released after one was given up.
    bool isPreparing() const { return start_.isCheckingRoom() || start_.isPreparing(); }
    // Record was pressed and the library's disk has not answered yet.
    bool isCheckingRoom() const { return start_.isCheckingRoom(); }

    // The options, read from the settings when the controller is made, written back only when
    // they change here, and following a change written elsewhere.
    bool micOn() const { return options_.micOn(); }
    bool cameraOn() const { return options_.cameraOn(); }
    bool countdownOn() const { return options_.countdownOn(); }
    void setMicOn(bool on) { options_.setMicOn(on); }
    void setCameraOn(bool on) { options_.setCameraOn(on); }
    void setCountdownOn(bool on) { options_.setCountdownOn(on); }

    // `windows` in window mode, else `displays`.
    const std::vector<CaptureSource>& sources() const { return choice_.sources(); }
    // Whether the desktop has answered what there is to record (the lists are its answer, not
    // a list still to come).
    bool sourcesLoaded() const { return choice_.loaded(); }
    bool canStart() const { return choice_.canStart(); }

    // On a desktop whose frames show our own windows (Wayland's), a display or an area is
    // recorded with the main window and the bar put away (the bar stays where it is known to be
    // off every display the desktop may be sharing), and both come back when the recording
    // ends. What the bar says before the first such recording, how to stop without it; empty
    // once it has been on the screen.
    QString stopNote() const;

    // Whether the main window or the bar is put away for the recording under way.
    bool isMainAway() const { return ownWindows_.isMainAway(); }
    bool isBarAway() const { return ownWindows_.isBarAway(); }

    // --- Operations ---------------------------------------------------------------------------
    // From idle or choosing: the bar and fresh sources, or (screenAccessNeeded) the permission
    // sheet when the screen may not be recorded. In the other phases it does nothing, so a recording under
    // way keeps its bar and its stop. A main window in full screen that would hide the bar leaves
    // full screen until the bar closes again.
    void openBar();
    void loadSources();
    void setMode(Mode mode);
    void setSelection(const CaptureSource::Kind& kind);
    void chooseArea();
    void togglePause();
    void start();
    void stop();
    void cancelCountdown();
    // The hot key, the File menu's first item and Esc on the bar: by phase, idle opens the
    // bar, choosing closes it, a countdown is cancelled, a recording stopped.
    void toggle();

    // --- Pictures of the recorder ----------------------------------------------------------
    // Puts the recorder in the state the screenshot tour shows (see RecordingStaging); the
    // panels follow changed() as they always do. Refused (false) while a recording, its
    // preparation or its finishing is really under way.
    bool stage(const Staging& staging);
    // The panels it drives: the bar, the countdown badge and the area picker.
    const RecorderServices& services() const { return services_; }
    // Before the application quits: a countdown is cancelled, a start given up, the bar
    // closed, a recording stopped, and no new one starts. `done` runs on the main thread once
    // the devices are released, the movie files finished and the new reel registered.
    void finishBeforeQuit(std::function<void()> done);
    // The same for an end the event loop no longer runs for: returns once the recording's
    // files and the reel's project file are on disk.
    void finishNow();
    // A finished recording is being registered in the library.
    bool isHandingOver() const { return handOver_.isHandingOver(); }

signals:
    void changed();
    // The screen may not be recorded: whoever shows the permission sheet shows it now.
    void screenAccessNeeded();
    // A finished recording is in the library: whoever opens reels opens it now.
    void reelRecorded(const lumivid::Project& reel);
    // A recording's hand-over ended: with the registered reel's folder, or empty.
    void handedOver(const QString& folder);

private:
    void setPhase(Phase phase);
    // The library's disk answered Record (or stayed silent too long): the start goes on, or is
    // refused with the answer.
    void roomChecked(std::optional<Error> refused);
    void countdownStep(int digit);
    void endCountdown();
    // Record pressed: the folder named and the devices opening on the worker.
    void prepare();
    void prepared(const std::shared_ptr<RecordingPreparation>& preparation);
    void begin();
    void captureFailed(int serial, const Error& error);
    // A device of recording `serial` stopped; its sound or pictures end at `hostSeconds`.
    void deviceLost(int serial, CaptureDevice device, double hostSeconds);
    void failed(const Error& error);
    // The disk is (nearly) full: the recording stops and keeps what it has; `note` tells why.
    void stopForFullDisk(RecordingHandOver::DiskNote note);
    // The recording stops and keeps what it has; `failure` ended it, when the user did not.
    void stopRecording(std::optional<Error> failure);
    // Gives up whatever is under way, for the quit.
    void windDown();
    // The windows put away for a recording come back (not while the application quits).
    void bringOwnWindowsBack();
    // Looks again for the devices switched on; whether the note changed.
    void checkDevices();
    double hostNow() const { return services_.hostClock(); }
    SettingsStore& settings() const { return *services_.settings; }

    RecorderServices services_;
    Phase phase_;
    RecordingOptions options_;
    DeviceCheck devices_;
    RecordingChoice choice_;
    OwnWindowsPolicy ownWindows_;
    RecordingStart start_;
    RecordingRun run_;
    RecordingHandOver handOver_;
    RecordingQuit quit_;
    std::optional<Clock::TimerId> countdownTimer_;
    std::filesystem::path folder_;
    bool starting_ = false;  // a countdown or a preparation is under way: one start at a time
    bool mainLeftFullScreen_ = false;  // for the bar, until the recorder is idle again
};

}  // namespace lumivid
