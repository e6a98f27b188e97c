#pragma once

#include <QObject>
#include <QRectF>
#include <QThreadPool>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "app/polish/clock.h"
#include "app/recorder/capture_session.h"
#include "app/recorder/capture_source.h"
#include "app/recorder/device_loss.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_phase.h"
#include "app/recorder/recording_preparation.h"
#include "core/model/project.h"
#include "core/recording/event_logger.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

struct BoolSetting;
class SettingsStore;

// The one owner of a screen recording, from the user asking to record until the finished
// reel is handed to the library: phases, source lists, options, the countdown, the capture
// and its pauses, the stop and the hand-over. Lives on the main thread; the capture's own
// threads reach it only through queued calls. Record opens the devices on a worker thread
// (during the countdown, when there is one), so the interface never waits on a device and the
// recording begins when the countdown ends; a start given up meanwhile is released there too.
class RecordingController : public QObject {
    Q_OBJECT

public:
    using Phase = RecordingPhase;
    using Mode = RecordingMode;

    static constexpr std::int64_t kCountdownStepMs = 900;
    static constexpr std::int64_t kTickMs = 100;
    // A recording starts only with this much free on the library's disk, and is stopped once
    // less than the margin is left: raw.mov's last fragment, the pointer log and the project
    // file still need room, and a full disk hurts every other program too.
    static constexpr std::uint64_t kStartFloorBytes = 500'000'000;
    static constexpr std::uint64_t kStopMarginBytes = 200'000'000;
    static constexpr int kSpaceCheckTicks = 10;  // once a second
    // On a desktop whose frames show our own windows (Wayland's), a recording keeps no frame
    // from before they left the screen: none whose picture the compositor made less than this
    // after the window system said they were hidden (the compositor's delay in taking a window
    // off), unless the frame comes so long after that the desktop would have sent any newer
    // picture by then (a still screen repeats its last one). Measured on the tests' sway desk,
    // drawn without a graphics processor, on a busy machine: a picture made 11 ms before XWayland
    // confirmed the windows hidden still showed them, none made after did, and pictures reached
    // the recorder 50 to 125 ms after they were made.
    static constexpr double kOwnWindowsGoneSeconds = 0.15;
    static constexpr double kOwnWindowsShownSeconds = 0.5;

    // Created on first use with the desktop's services.
    static RecordingController& shared();

    explicit RecordingController(RecorderServices services, QObject* parent = nullptr);
    ~RecordingController() override;

    // --- State (every change emits changed()) ---------------------------------------------
    Phase phase() const { return phase_; }
    Mode mode() const { return mode_; }
    const std::vector<CaptureSource>& displays() const { return displays_; }
    const std::vector<CaptureSource>& windows() const { return windows_; }
    const std::optional<CaptureSource::Kind>& selection() const { return selection_; }
    double elapsed() const { return elapsed_; }
    // The key that starts and stops a recording from any program, as bound; empty without one.
    QString hotKeyText() const;
    bool isPaused() const { return isPaused_; }
    const std::optional<QRectF>& area() const { return area_; }
    const PauseClock& pauses() const { return pauses_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The microphone or the camera that stopped during the recording under way (or the one
    // being saved): the recording goes on without it. None before it begins.
    const DeviceLoss& deviceLoss() const { return deviceLoss_; }
    // Devices are being opened for a start, or released after one was given up.
    bool isPreparing() const { return tasksUnderWay_ > 0; }

    // The options, read from the settings when the controller is made, written back only when
    // they change here, and following a change written elsewhere.
    bool micOn() const { return micOn_; }
    bool cameraOn() const { return cameraOn_; }
    bool countdownOn() const { return countdownOn_; }
    void setMicOn(bool on);
    void setCameraOn(bool on);
    void setCountdownOn(bool on);

    // `windows` in window mode, else `displays`.
    const std::vector<CaptureSource>& sources() const;
    // Whether the desktop has answered what there is to record (the lists are its answer, not
    // a list still to come).
    bool sourcesLoaded() const { return content_.has_value(); }
    bool canStart() const;

    // On a desktop whose frames show our own windows (Wayland's), a display or an area is
    // recorded with the main window and the bar put away (the bar stays where it is known to be
    // off the recorded display), and both come back when the recording ends. What the bar says
    // before the first such recording, how to stop without it; empty once said, or where the
    // bar stays.
    QString stopNote() const;

    // Whether the main window or the bar is put away for the recording under way.
    bool isMainAway() const { return mainAway_; }
    bool isBarAway() const { return barAway_; }

    // --- Operations ---------------------------------------------------------------------------
    // From idle or choosing: the bar and fresh sources, or (screenAccessNeeded) the permission
    // sheet when the screen may not be recorded. In the other phases it does nothing, so a recording under
    // way keeps its bar and its stop.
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
    // The recorder as the screenshot tour shows it: the state its panels draw, put in place
    // with no source opened, no countdown run and no frame captured. Nothing starts or stops;
    // the panels follow changed() as they always do. Refused (false) while a recording, its
    // preparation or its finishing is really under way.
    struct Staging {
        Phase phase = Phase::idle();
        Mode mode = Mode::display;
        std::vector<CaptureSource> displays;
        std::optional<CaptureSource::Kind> selection;
        std::optional<QRectF> area;
        double elapsed = 0;
        bool paused = false;
    };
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
    bool isHandingOver() const { return handOversUnderWay_ > 0; }

signals:
    void changed();
    // The screen may not be recorded: whoever shows the permission sheet shows it now.
    void screenAccessNeeded();
    // A finished recording is in the library: whoever opens reels opens it now.
    void reelRecorded(const lumivid::Project& reel);
    // A recording's hand-over ended: with the registered reel's folder, or empty.
    void handedOver(const QString& folder);

private:
    struct Running;
    struct StopJob;

    void setPhase(Phase phase);
    void countdownStep(int digit);
    void endCountdown();
    void prepare();
    void prepared(const std::shared_ptr<RecordingPreparation>& preparation);
    void abandonPreparation();
    void begin();
    void captureFailed(int serial, const Error& error);
    // A device of recording `serial` stopped; its sound or pictures end at `hostSeconds`.
    void deviceLost(int serial, CaptureDevice device, double hostSeconds);
    void failed(const Error& error);
    // The disk is (nearly) full: the recording stops and keeps what it has; `note` tells why.
    void stopForFullDisk(const QString& note);
    bool spaceRunningOut() const;
    // Runs `work` on the preparations' thread, then `done` on the main thread if this
    // controller is still there.
    void onWorker(std::function<void()> work, std::function<void()> done);
    void scheduleTick();
    void tick();
    void followWindow();
    void completeStop();
    // Gives up whatever is under way, for the quit.
    void windDown();
    // Tells the quit's waiters once nothing is under way any more.
    void settleQuit();
    void handOver(StopJob& job, const CaptureResult& result, bool hasFrames, bool playable, double duration);
    std::optional<DisplayInfo> displayInfo(std::uint32_t id) const;
    std::optional<WindowInfo> windowInfo(std::uint32_t id) const;
    std::optional<DisplayInfo> targetDisplay() const;
    void pickSelection();
    // Whether a recording of the selection would show our own windows wherever they are on its
    // display.
    bool showsOwnWindows() const;
    // Whether the bar is on `display`, or may be: where either place is not known.
    bool barOn(const std::optional<QRect>& display) const;
    // The recording is about to begin: the bar goes if it is on the recorded display, and the
    // screen's frames are kept from once our windows are off it.
    void clearScreenFor(RecordingPreparation& preparation);
    // The windows put away for a recording come back (not while the application quits).
    void bringOwnWindowsBack();
    double hostNow() const { return services_.hostClock(); }
    SettingsStore& settings() const { return *services_.settings; }
    void setOption(bool& option, BoolSetting setting, bool on);

    RecorderServices services_;

    Phase phase_;
    Mode mode_ = Mode::display;
    std::vector<CaptureSource> displays_;
    std::vector<CaptureSource> windows_;
    std::optional<CaptureSource::Kind> selection_;
    double elapsed_ = 0;
    // The recording's desktop handed out no pointer positions: the pointer is in the picture.
    bool pointerInPicture_ = false;
    bool isPaused_ = false;
    std::optional<QRectF> area_;
    bool micOn_ = false;
    bool cameraOn_ = false;
    bool countdownOn_ = true;

    std::optional<ShareableContent> content_;
    std::unique_ptr<Running> running_;  // the recording under way
    std::unique_ptr<StopJob> stopJob_;  // the movies being finished
    std::optional<Clock::TimerId> tickTimer_;
    std::optional<Clock::TimerId> countdownTimer_;
    int ticks_ = 0;
    double startHost_ = 0;
    PauseClock pauses_;
    DeviceLoss deviceLoss_;
    std::filesystem::path folder_;
    bool starting_ = false;  // a countdown or a preparation is under way: one start at a time
    int serials_ = 0;        // numbers the recordings, so late news of an old one is ignored
    // The recording being prepared, shared with its worker until its result comes back.
    std::shared_ptr<RecordingPreparation> preparation_;
    bool preparationReady_ = false;  // its result came back: it can begin at once
    bool beginWhenReady_ = false;    // the countdown is over (or there was none)
    int tasksUnderWay_ = 0;
    int handOversUnderWay_ = 0;  // registrations the library has not answered yet
    bool quitting_ = false;      // the application is ending: nothing new starts
    // Put away for the recording starting or under way, which shows our windows.
    bool ownWindowsShown_ = false;
    bool mainAway_ = false;
    bool barAway_ = false;
    QString heldToast_;  // told while the main window, where toasts show, was away
    std::vector<std::function<void()>> quitWaiters_;
    // One thread, so a start given up is released before the next one opens the same devices.
    QThreadPool preparations_;
};

}  // namespace lumivid
