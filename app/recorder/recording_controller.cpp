#include "app/recorder/recording_controller.h"

#include <QDateTime>
#include <QPointer>
#include <utility>

#include "app/log/app_log.h"
#include "app/recorder/recorder_library.h"
#include "app/recorder/recording_name.h"
#include "app/recorder/recording_space.h"
#include "app/settings/settings_store.h"
#include "core/common/thread_handover.h"

namespace lumivid {

RecordingController::RecordingController(RecorderServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      options_(*services_.settings),
      ownWindows_(services_),
      start_(services_),
      run_(services_),
      handOver_(services_, run_),
      quit_(*this, start_, handOver_, services_.library) {
    connect(&options_, &RecordingOptions::changed, this, [this] {
        // A switch turned on says at once when its device is not there.
        checkDevices();
        emit changed();
    });
    connect(&start_, &RecordingStart::prepared, this, &RecordingController::prepared);
    connect(&start_, &RecordingStart::workEnded, this, [this] {
        emit changed();
        quit_.settle();
    });
    connect(&run_, &RecordingRun::ticked, this, &RecordingController::changed);
    connect(&run_, &RecordingRun::diskNearlyFull, this,
            [this] { stopForFullDisk(RecordingHandOver::DiskNote::nearlyFull); });
    connect(&handOver_, &RecordingHandOver::saved, this, [this] {
        services_.bar->hide();
        setPhase(Phase::idle());
    });
    connect(&handOver_, &RecordingHandOver::registered, this, [this](const Project& reel) {
        emit reelRecorded(reel);
        // Quitting: the reel waits in the library for the next start.
        if (!quit_.isQuitting()) services_.notices->showMain();
    });
    connect(&handOver_, &RecordingHandOver::handedOver, this, &RecordingController::handedOver);
    connect(&handOver_, &RecordingHandOver::moviesDone, this, [this] { quit_.settle(); });
    connect(&handOver_, &RecordingHandOver::answered, this, [this] {
        emit changed();
        quit_.settle();
    });
    // The bar names the key only once the desktop has bound it.
    if (services_.library) connect(services_.library.get(), &RecorderLibrary::recorderKeyChanged, this, &RecordingController::changed);
}

RecordingController::~RecordingController() {
    if (countdownTimer_) services_.clock->cancel(*countdownTimer_);
    run_.halt();
    start_.abandon();
    // The workers post to the parts when they end; they end first (the movies being finished
    // as the hand-over goes).
    start_.waitForDone();
}

QString RecordingController::hotKeyText() const {
    return services_.library ? services_.library->recorderKeyText() : QString();
}

QString RecordingController::stopNote() const { return ownWindows_.stopNote(choice_.selection()); }

void RecordingController::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    // Before the bar opens to choose, so the picker can keep what the bar will cover.
    if (services_.picker) services_.picker->standBy(phase_.is(Phase::Kind::choosing));
    // The bar is closed: the main window that left full screen for it goes back (while it is
    // put away too, as it then comes back).
    if (phase_.is(Phase::Kind::idle) && std::exchange(mainLeftFullScreen_, false))
        services_.notices->returnToFullScreen();
    emit changed();
}

bool RecordingController::stage(const Staging& staging) {
    if (run_.isRunning() || handOver_.isFinishing() || starting_ || start_.isUnderWay() || quit_.isQuitting()) {
        return false;
    }
    phase_ = staging.phase;
    choice_.stage(staging);
    run_.stage(staging.elapsed, staging.paused);
    emit changed();
    return true;
}

// --- Choosing -------------------------------------------------------------------------------

void RecordingController::openBar() {
    if (quit_.isQuitting() || (!phase_.is(Phase::Kind::idle) && !phase_.is(Phase::Kind::choosing))) return;
    services_.library->refreshScreenAccess();
    if (!services_.library->hasScreenAccess()) {
        services_.notices->showMain();
        emit screenAccessNeeded();
        return;
    }
    // Where the desktop would keep the bar beneath a full-screen main window, the window leaves
    // full screen first: the bar has to be seen to be used.
    if (!mainLeftFullScreen_) mainLeftFullScreen_ = services_.notices->leaveFullScreen();
    // Before the bar shows, so it opens saying what it will record without.
    checkDevices();
    setPhase(Phase::choosing());
    services_.bar->show();
    loadSources();
}

void RecordingController::checkDevices() {
    devices_.refresh(services_.microphone.get(), options_.micOn(), services_.camera.get(), options_.cameraOn());
}

void RecordingController::loadSources() {
    if (!choice_.load(*services_.sources)) {
        services_.library->refreshScreenAccess();
        return;
    }
    emit changed();
}

void RecordingController::setMode(Mode mode) {
    choice_.setMode(mode);
    emit changed();
    if (mode == Mode::area && !choice_.area()) chooseArea();
}

void RecordingController::setSelection(const CaptureSource::Kind& kind) {
    choice_.setSelection(kind);
    emit changed();
}

void RecordingController::chooseArea() {
    const std::optional<DisplayInfo> display = choice_.areaDisplay();
    if (!display) return;
    services_.bar->hide();
    QPointer<RecordingController> self(this);
    services_.picker->pick(*display, choice_.area(), [self, id = display->id](std::optional<QRectF> rect) {
        if (!self) return;
        self->choice_.pickedArea(rect, id);
        if (self->phase_.is(Phase::Kind::choosing)) self->services_.bar->show();
        emit self->changed();
    });
}

// --- Pause ----------------------------------------------------------------------------------

void RecordingController::togglePause() {
    if (!phase_.is(Phase::Kind::recording) || !run_.isRunning()) return;
    run_.togglePause();
    emit changed();
}

// --- Start ----------------------------------------------------------------------------------

void RecordingController::start() {
    if (quit_.isQuitting() || !phase_.is(Phase::Kind::choosing) || !canStart() || starting_) return;
    starting_ = true;
    // Nothing changes on screen until the library's disk has answered: a start it refuses shows
    // no countdown and puts no window away.
    start_.checkRoom([this](std::optional<Error> refused) { roomChecked(std::move(refused)); });
    emit changed();
}

void RecordingController::roomChecked(std::optional<Error> refused) {
    if (refused) {
        starting_ = false;
        qCWarning(recorderLog).noquote() << "Recording refused:" << QString::fromStdString(refused->describe());
        failed(*refused);
        return;
    }
    // The source chosen may have gone from the lists while the disk was asked.
    if (!canStart()) {
        starting_ = false;
        emit changed();
        return;
    }
    // Away for the countdown too, so what the countdown stands over is what is recorded.
    ownWindows_.stepAsideFor(choice_.selection());
    prepare();
    if (options_.countdownOn()) {
        countdownStep(3);
    } else if (start_.beginWhenReady()) {
        begin();
    }
}

void RecordingController::countdownStep(int digit) {
    setPhase(Phase::countdown(digit));
    services_.countdown->show(digit, choice_.targetDisplay());
    countdownTimer_ = services_.clock->schedule(kCountdownStepMs, [this, digit] {
        countdownTimer_.reset();
        if (digit > 1) {
            countdownStep(digit - 1);
            return;
        }
        services_.countdown->hide();
        // Ready in time, the recording begins now; else as soon as its devices are open.
        if (start_.beginWhenReady()) begin();
    });
}

void RecordingController::endCountdown() {
    if (countdownTimer_) {
        services_.clock->cancel(*countdownTimer_);
        countdownTimer_.reset();
    }
    services_.countdown->hide();
}

void RecordingController::cancelCountdown() {
    endCountdown();
    if (!phase_.is(Phase::Kind::countdown)) return;
    start_.abandon();
    starting_ = false;
    bringOwnWindowsBack();
    setPhase(Phase::choosing());
}

void RecordingController::prepare() {
    RecordingRequest request;
    request.selection = choice_.selection();
    request.mode = choice_.mode();
    request.area = choice_.area();
    // The screen source takes 30 or 60; any other stored rate records at the default.
    const int fps = settings().value(SettingsStore::captureFPS);
    request.fps = fps == 30 || fps == 60 ? fps : SettingsStore::captureFPS.fallback;
    request.hevc = settings().value(SettingsStore::useHEVC);
    request.microphone = options_.micOn();
    request.camera = options_.cameraOn();
    request.known = choice_.content();
    request.name = recordingName(QDateTime::currentDateTime());
    run_.forgetDeviceLoss();
    // From a capture, encoder or device thread: over to the main thread, for this recording only.
    QPointer<RecordingController> self(this);
    start_.prepare(
        std::move(request),
        [self](int serial, const Error& error) {
            callOnMainThread([self, serial, error] {
                if (self) self->captureFailed(serial, error);
            });
        },
        [self](int serial, CaptureDevice device, double hostSeconds) {
            callOnMainThread([self, serial, device, hostSeconds] {
                if (self) self->deviceLost(serial, device, hostSeconds);
            });
        });
}

void RecordingController::prepared(const std::shared_ptr<RecordingPreparation>& preparation) {
    folder_ = preparation->folder();
    if (preparation->content) choice_.takeFresh(*preparation->content);
    if (preparation->outcome == RecordingPreparation::Outcome::ready) {
        if (start_.beginWanted()) begin();
        return;
    }
    endCountdown();
    starting_ = false;
    // Before any alert, which shows on the main window.
    bringOwnWindowsBack();
    if (preparation->outcome == RecordingPreparation::Outcome::failed && preparation->error) {
        const Error error = start_.failure(*preparation);
        qCWarning(recorderLog).noquote() << "Recording couldn’t start:" << QString::fromStdString(error.describe());
        failed(error);
        return;
    }
    setPhase(Phase::choosing());
}

void RecordingController::begin() {
    std::shared_ptr<RecordingPreparation> preparation = start_.take();
    const QString note = stopNote();
    ownWindows_.clearScreenFor(*preparation, !note.isEmpty() && services_.bar->showedNote(note));
    // One reading: the movie, the pointer log and the elapsed time all begin there.
    run_.begin(*preparation, hostNow());
    starting_ = false;
    setPhase(Phase::recording());
    if (!ownWindows_.isBarAway()) services_.bar->show();
    emit changed();
    // Once the source runs it knows what this desktop keeps from it; the user hears of each
    // kind of gap once, not at every recording.
    const QString told = run_.pointerLimitsToTell(settings());
    // A toast shows on the main window: one put away hears it when it comes back.
    if (!told.isEmpty()) ownWindows_.toast(told);
}

void RecordingController::bringOwnWindowsBack() {
    ownWindows_.bringBack(quit_.isQuitting(), phase_.is(Phase::Kind::finishing));
}

void RecordingController::captureFailed(int serial, const Error& error) {
    if (run_.isRunning(serial)) {
        failed(error);
        return;
    }
    // The capture broke off before the recording began (a window closed during the countdown).
    if (!start_.holds(serial)) return;
    start_.abandon();
    endCountdown();
    starting_ = false;
    bringOwnWindowsBack();
    failed(error);
}

void RecordingController::deviceLost(int serial, CaptureDevice device, double hostSeconds) {
    double stoppedAt = 0;
    if (run_.isRunning(serial) || handOver_.isFinishing(serial)) {
        // Where its sound or pictures end in the movie; the clocks of this recording still
        // hold while it is being saved.
        stoppedAt = run_.recordedAt(hostSeconds);
    } else if (!start_.holds(serial)) {
        return;  // a recording already handed over, or given up
    }
    // Else gone before the recording began: the recording has none of it.
    run_.deviceStopped(device, stoppedAt);
    emit changed();
}

void RecordingController::failed(const Error& error) {
    run_.stopTicks();
    if (phase_.is(Phase::Kind::recording)) {
        qCWarning(recorderLog).noquote() << "The recording stopped early:" << QString::fromStdString(error.describe());
        // Whether a full disk was behind it is asked with the movie's last writes, off this thread.
        stopRecording(error);
        return;
    }
    setPhase(Phase::idle());
    services_.bar->hide();
    services_.library->refreshScreenAccess();
    services_.notices->alert(QStringLiteral("Recording couldn’t start"), QString::fromStdString(error.message));
}

void RecordingController::stopForFullDisk(RecordingHandOver::DiskNote note) {
    stop();
    handOver_.noteFullDisk(note);
}

// --- Stop -----------------------------------------------------------------------------------

void RecordingController::stop() { stopRecording(std::nullopt); }

void RecordingController::stopRecording(std::optional<Error> failure) {
    if (!phase_.is(Phase::Kind::recording) || !run_.isRunning()) return;
    setPhase(Phase::finishing());
    // One reading: the last pause ends there, in both clocks, and so does the movie.
    const double now = hostNow();
    RecordingRun::Stopped stopped = run_.stop(now);
    // Nothing more is recorded: what stepped aside comes back.
    bringOwnWindowsBack();
    handOver_.finish(std::move(stopped), folder_, now, std::move(failure));
    emit changed();
}

// --- Toggle and quit ------------------------------------------------------------------------

void RecordingController::toggle() {
    switch (phase_.kind) {
        case Phase::Kind::idle: openBar(); break;
        case Phase::Kind::choosing:
            // A start without a countdown may be opening its devices: they are let go.
            start_.abandon();
            starting_ = false;
            bringOwnWindowsBack();
            setPhase(Phase::idle());
            services_.bar->hide();
            break;
        case Phase::Kind::countdown: cancelCountdown(); break;
        case Phase::Kind::recording: stop(); break;
        case Phase::Kind::finishing: break;
    }
}

void RecordingController::windDown() {
    quit_.begin();
    if (phase_.is(Phase::Kind::countdown)) cancelCountdown();
    start_.abandon();
    starting_ = false;
    if (!phase_.is(Phase::Kind::recording)) bringOwnWindowsBack();
    if (phase_.is(Phase::Kind::choosing)) {
        setPhase(Phase::idle());
        services_.bar->hide();
    }
    if (phase_.is(Phase::Kind::recording)) stop();
}

void RecordingController::finishBeforeQuit(std::function<void()> done) {
    windDown();
    quit_.wait(std::move(done));
}

void RecordingController::finishNow() {
    // The session's end asks for this and may then be called off: recording stays possible
    // unless a quit is under way.
    const bool wasQuitting = quit_.isQuitting();
    const bool mainWasAway = ownWindows_.isMainAway();
    windDown();
    // A start given up is released (its devices closed, its folder removed) before the end.
    quit_.drain();
    quit_.callOff(wasQuitting);
    // The session did not end after all: the window put away comes back.
    if (mainWasAway && !quit_.isQuitting()) services_.notices->bringMainBack();
}

}  // namespace lumivid
