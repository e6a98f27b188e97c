#include "app/recorder/recording_controller.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "app/library/library.h"
#include "app/library/recorder_key.h"
#include "app/library/screen_access_model.h"
#include "app/log/app_log.h"
#include "app/recorder/recording_name.h"
#include "app/recorder/recording_space.h"
#include "app/settings/settings_store.h"
#include "core/common/atomic_file.h"
#include "core/common/thread_handover.h"
#include "core/media/movie_probe.h"
#include "core/recording/recording_journal.h"

namespace lumivid {

namespace {

// How often, in ticks, a recorded window's position is looked up again for the pointer log.
constexpr int kWindowFollowTicks = 5;

const QString kDiskFullNote =
    QStringLiteral("The disk is full, so the recording was stopped. It is kept up to that point.");
const QString kDiskFullAtEndNote =
    QStringLiteral("The disk is full, so the end of the recording couldn’t be saved. It is kept up to that point.");
const QString kDiskNearlyFullNote =
    QStringLiteral("The disk is almost full, so the recording was stopped. It is kept up to that point.");

QString sizeText(double width, double height) {
    return QStringLiteral("%1 × %2")
        .arg(static_cast<long long>(std::floor(width)))
        .arg(static_cast<long long>(std::floor(height)));
}

// A display as people call it: the monitor's own name, else the computer's own panel, else its
// place among the connectors ("Display 2"); never the connector's name ("HDMI-1", "screen").
QString displayTitle(const DisplayInfo& display, int number) {
    if (!display.name.empty()) return QString::fromStdString(display.name);
    if (display.builtIn) return QStringLiteral("Built-in Display");
    return QStringLiteral("Display %1").arg(number);
}

// What a recording lacks when the pointer source could not tell everything, in the words of one
// toast; empty when there is nothing the user has not been told. Marks what it tells as told.
QString untoldPointerLimits(const PointerLimits& limits, SettingsStore& settings) {
    const bool positions = limits.noPositions && !settings.value(SettingsStore::toldNoPointerPositions);
    const bool presses = limits.noPresses && !settings.value(SettingsStore::toldNoClicks);
    if (positions) settings.setValue(SettingsStore::toldNoPointerPositions, true);
    if (presses) settings.setValue(SettingsStore::toldNoClicks, true);
    if (positions && presses) {
        return QStringLiteral("This desktop doesn’t tell Lumivid where the pointer is or when you click, so this "
                              "reel has no pointer to smooth and no automatic zooms. You can add zooms by hand in "
                              "the editor.");
    }
    if (positions) {
        return QStringLiteral("This desktop draws the pointer into the recording and doesn’t tell Lumivid where "
                              "it is, so this reel has no pointer to smooth and no automatic zooms. You can add "
                              "zooms by hand in the editor.");
    }
    if (!presses) return {};
    // Without a command there is nothing the user could do to let the buttons be read (no mouse
    // or touchpad at all), so the sheet is not worth pointing at.
    if (limits.pressesCommand.empty()) {
        return QStringLiteral("Lumivid can’t read your mouse buttons, so this recording has no clicks to zoom "
                              "on. You can add zooms by hand in the editor.");
    }
    return QStringLiteral("Lumivid can’t read your mouse buttons, so this recording has no clicks to zoom on. You "
                          "can add zooms by hand in the editor, or let Lumivid read clicks: see Help › Screen "
                          "Recording Permission…");
}

}  // namespace

// The recording under way.
struct RecordingController::Running {
    std::shared_ptr<CaptureSession> session;
    std::unique_ptr<EventLogger> logger;
    std::optional<std::uint32_t> windowId;  // a window recording follows its window
    QRectF logRect;
    int serial = 0;
};

// A stopped recording whose movies are being finished on a worker thread.
struct RecordingController::StopJob {
    struct Outcome {
        CaptureResult result;
        std::optional<double> duration;  // of raw.mov, when it can be read
    };
    std::shared_ptr<CaptureSession> session;
    std::unique_ptr<EventLogger> logger;
    PauseClock pauses;
    std::filesystem::path folder;
    double elapsed = 0;
    int serial = 0;
    bool userTold = false;            // the failure that ended it was already shown
    std::optional<QString> diskNote;  // a full disk ended it: told once the library has answered
    std::future<Outcome> outcome;
};

RecordingController::RecordingController(RecorderServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {
    preparations_.setMaxThreadCount(1);
    SettingsStore& store = settings();
    micOn_ = store.value(SettingsStore::recordMic);
    cameraOn_ = store.value(SettingsStore::recordCamera);
    countdownOn_ = store.value(SettingsStore::countdown);
    // An option switched elsewhere (Settings, General) holds for the next recording at once.
    connect(&store, &SettingsStore::changed, this, [this](const QString& key) {
        const SettingsStore& store = settings();
        const auto follow = [&](bool& option, BoolSetting setting) {
            if (!SettingsStore::is(key, setting)) return;
            const bool stored = store.value(setting);
            if (stored == option) return;
            option = stored;
            emit changed();
        };
        follow(micOn_, SettingsStore::recordMic);
        follow(cameraOn_, SettingsStore::recordCamera);
        follow(countdownOn_, SettingsStore::countdown);
    });
    // The bar names the key only once the desktop has bound it.
    if (services_.library) connect(&services_.library->recorderKey(), &RecorderKey::changed, this, &RecordingController::changed);
}

RecordingController::~RecordingController() {
    if (tickTimer_) services_.clock->cancel(*tickTimer_);
    if (countdownTimer_) services_.clock->cancel(*countdownTimer_);
    if (running_) {
        if (services_.pointer) services_.pointer->stop();
        running_->session->stopSources();
    }
    abandonPreparation();
    // The workers post to this object when they end; they must end first.
    preparations_.waitForDone();
    if (stopJob_) stopJob_->outcome.wait();
}

// --- Options -------------------------------------------------------------------------------

void RecordingController::setOption(bool& option, BoolSetting setting, bool on) {
    if (on == option) return;
    option = on;
    emit changed();
    // Written after the change is shown; the store's news of it then finds nothing to follow.
    settings().setValue(setting, on);
}

void RecordingController::setMicOn(bool on) { setOption(micOn_, SettingsStore::recordMic, on); }

void RecordingController::setCameraOn(bool on) { setOption(cameraOn_, SettingsStore::recordCamera, on); }

void RecordingController::setCountdownOn(bool on) { setOption(countdownOn_, SettingsStore::countdown, on); }

const std::vector<CaptureSource>& RecordingController::sources() const {
    return mode_ == Mode::window ? windows_ : displays_;
}

QString RecordingController::hotKeyText() const {
    return services_.library ? services_.library->recorderKey().text() : QString();
}

bool RecordingController::canStart() const {
    return selection_.has_value() && (mode_ != Mode::area || area_.has_value());
}

bool RecordingController::showsOwnWindows() const {
    return services_.screen && services_.screen->showsOwnWindows() && selection_ && selection_->isDisplay();
}

bool RecordingController::barOn(const std::optional<QRect>& display) const {
    if (!display) return true;
    const std::optional<QRect> bar = services_.bar->place();
    return !bar || bar->intersects(*display);
}

QString RecordingController::stopNote() const {
    if (!showsOwnWindows() || settings().value(SettingsStore::toldHowToStopWithoutBar)) return {};
    // The display listed stands for the one the desktop will share.
    const std::optional<DisplayInfo> display = targetDisplay();
    if (!barOn(display ? std::optional(display->frame) : std::nullopt)) return {};
    const RecorderKey* bound = services_.library ? &services_.library->recorderKey() : nullptr;
    const QString key = bound && !bound->text().isEmpty() ? bound->text()
                        : bound && bound->bound() ? QStringLiteral("the shortcut your desktop’s settings have for Lumivid")
                                                  : QStringLiteral("the command lumivid --toggle-recording");
    return QStringLiteral("This desktop records Lumivid’s own windows too, so this bar and the Lumivid window step "
                          "aside while the screen is recorded. Stop with %1, with Stop Recording in Lumivid’s "
                          "tray menu (Pause is there too), or with your desktop’s screen-sharing indicator.")
        .arg(key);
}

void RecordingController::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit changed();
}

bool RecordingController::stage(const Staging& staging) {
    if (running_ || stopJob_ || starting_ || preparation_ || quitting_) return false;
    phase_ = staging.phase;
    mode_ = staging.mode;
    displays_ = staging.displays;
    selection_ = staging.selection;
    area_ = staging.area;
    elapsed_ = staging.elapsed;
    isPaused_ = staging.paused;
    emit changed();
    return true;
}

// --- Choosing -------------------------------------------------------------------------------

void RecordingController::openBar() {
    if (quitting_ || (!phase_.is(Phase::Kind::idle) && !phase_.is(Phase::Kind::choosing))) return;
    services_.library->screenAccess().refreshScreenAccess();
    if (!services_.library->screenAccess().hasScreenAccess()) {
        services_.notices->showMain();
        emit screenAccessNeeded();
        return;
    }
    setPhase(Phase::choosing());
    services_.bar->show();
    loadSources();
}

void RecordingController::loadSources() {
    auto content = services_.sources->content();
    if (!content) {
        qCWarning(recorderLog) << "No sources:" << QString::fromStdString(content.error().cause);
        services_.library->screenAccess().refreshScreenAccess();
        return;
    }
    content_ = *content;
    displays_.clear();
    int number = 0;
    for (const DisplayInfo& display : content_->displays) {
        ++number;
        const double scale = display.scale > 0 ? display.scale : 1.0;
        displays_.push_back(CaptureSource{CaptureSource::Kind::display(display.id), displayTitle(display, number),
                                          sizeText(display.frame.width() / scale, display.frame.height() / scale)});
    }
    windows_.clear();
    for (const WindowInfo& window : content_->windows) {
        windows_.push_back(CaptureSource{CaptureSource::Kind::window(window.id), QString::fromStdString(window.appName),
                                         window.title.empty() ? sizeText(window.frame.width(), window.frame.height())
                                                              : QString::fromStdString(window.title)});
    }
    const auto listed = [this](const CaptureSource::Kind& kind) {
        const auto has = [&](const std::vector<CaptureSource>& list) {
            return std::any_of(list.begin(), list.end(), [&](const CaptureSource& s) { return s.kind == kind; });
        };
        return has(displays_) || has(windows_);
    };
    if (!selection_ || !listed(*selection_)) {
        selection_ = sources().empty() ? std::nullopt : std::optional(sources().front().kind);
    }
    emit changed();
}

void RecordingController::pickSelection() {
    const auto& list = sources();
    const bool kept =
        selection_ && std::any_of(list.begin(), list.end(), [&](const auto& s) { return s.kind == *selection_; });
    if (!kept) selection_ = list.empty() ? std::nullopt : std::optional(list.front().kind);
}

void RecordingController::setMode(Mode mode) {
    mode_ = mode;
    pickSelection();
    emit changed();
    if (mode == Mode::area && !area_) chooseArea();
}

void RecordingController::setSelection(const CaptureSource::Kind& kind) {
    selection_ = kind;
    emit changed();
}

void RecordingController::chooseArea() {
    std::optional<std::uint32_t> displayId;
    if (selection_) {
        if (!selection_->isDisplay()) return;
        displayId = selection_->id;
    } else if (!displays_.empty()) {
        displayId = displays_.front().kind.id;
    }
    if (!displayId) return;
    const auto display = displayInfo(*displayId);
    if (!display) return;
    services_.bar->hide();
    QPointer<RecordingController> self(this);
    services_.picker->pick(*display, area_, [self, id = *displayId](std::optional<QRectF> rect) {
        if (!self) return;
        if (rect) {
            self->area_ = rect;
            self->selection_ = CaptureSource::Kind::display(id);
        }
        if (!self->area_ && self->mode_ == Mode::area) self->mode_ = Mode::display;
        if (self->phase_.is(Phase::Kind::choosing)) self->services_.bar->show();
        emit self->changed();
    });
}

std::optional<DisplayInfo> RecordingController::displayInfo(std::uint32_t id) const {
    if (!content_) return std::nullopt;
    for (const DisplayInfo& display : content_->displays) {
        if (display.id == id) return display;
    }
    return std::nullopt;
}

std::optional<WindowInfo> RecordingController::windowInfo(std::uint32_t id) const {
    if (!content_) return std::nullopt;
    for (const WindowInfo& window : content_->windows) {
        if (window.id == id) return window;
    }
    return std::nullopt;
}

std::optional<DisplayInfo> RecordingController::targetDisplay() const {
    if (!selection_) return std::nullopt;
    if (selection_->isDisplay()) return displayInfo(selection_->id);
    const auto window = windowInfo(selection_->id);
    if (!window || !content_) return std::nullopt;
    const QPoint centre = window->frame.center();
    for (const DisplayInfo& display : content_->displays) {
        if (display.frame.contains(centre)) return display;
    }
    return std::nullopt;
}

// --- Pause ----------------------------------------------------------------------------------

void RecordingController::togglePause() {
    if (!phase_.is(Phase::Kind::recording) || !running_) return;
    // One reading for both clocks, so the pointer log and the movie remove the same time.
    const double now = hostNow();
    if (isPaused_) {
        pauses_.resume(now);
        running_->session->resume(now);
        running_->logger->resume(now);
    } else {
        pauses_.pause(now);
        running_->session->pause(now);
        running_->logger->pause(now);
    }
    isPaused_ = !isPaused_;
    const double later = hostNow();
    elapsed_ = std::max(0.0, later - startHost_ - pauses_.paused(later));
    emit changed();
}

// --- Start ----------------------------------------------------------------------------------

void RecordingController::start() {
    if (quitting_ || !phase_.is(Phase::Kind::choosing) || !canStart() || starting_) return;
    if (auto refused = cannotRecordInto(services_.library->root(), services_.freeSpace, kStartFloorBytes)) {
        qCWarning(recorderLog).noquote() << "Recording refused:" << QString::fromStdString(refused->describe());
        failed(*refused);
        return;
    }
    starting_ = true;
    ownWindowsShown_ = showsOwnWindows();
    // Away for the countdown too, so what the countdown stands over is what is recorded.
    if (ownWindowsShown_) mainAway_ = services_.notices->putMainAway();
    prepare();
    if (countdownOn_) {
        countdownStep(3);
    } else {
        beginWhenReady_ = true;
    }
}

void RecordingController::countdownStep(int digit) {
    setPhase(Phase::countdown(digit));
    services_.countdown->show(digit, targetDisplay());
    countdownTimer_ = services_.clock->schedule(kCountdownStepMs, [this, digit] {
        countdownTimer_.reset();
        if (digit > 1) {
            countdownStep(digit - 1);
            return;
        }
        services_.countdown->hide();
        // Ready in time, the recording begins now; else as soon as its devices are open.
        beginWhenReady_ = true;
        if (preparationReady_) begin();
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
    abandonPreparation();
    starting_ = false;
    bringOwnWindowsBack();
    setPhase(Phase::choosing());
}

void RecordingController::onWorker(std::function<void()> work, std::function<void()> done) {
    ++tasksUnderWay_;
    QPointer<RecordingController> self(this);
    startOnPool(preparations_, [self, work = std::move(work), done = std::move(done)]() mutable {
        work();
        // No pointer to the controller is read off the main thread.
        callOnMainThread([self, done = std::move(done)] {
            if (!self) return;
            --self->tasksUnderWay_;
            done();
            emit self->changed();
            self->settleQuit();
        });
    });
}

void RecordingController::prepare() {
    RecordingRequest request;
    request.selection = selection_;
    request.mode = mode_;
    request.area = area_;
    // The screen source takes 30 or 60; any other stored rate records at the default.
    const int fps = settings().value(SettingsStore::captureFPS);
    request.fps = fps == 30 || fps == 60 ? fps : SettingsStore::captureFPS.fallback;
    request.hevc = settings().value(SettingsStore::useHEVC);
    request.microphone = micOn_;
    request.camera = cameraOn_;
    request.known = content_;
    folder_ = services_.library->newProjectFolder(QDateTime::currentDateTime());
    request.folder = folder_;
    request.name = recordingName(QDateTime::currentDateTime());

    RecordingDevices devices{services_.sources,    services_.screen, services_.pointer,
                             services_.microphone, services_.camera, services_.hostClock};
    auto preparation = std::make_shared<RecordingPreparation>(std::move(devices), std::move(request), ++serials_);
    preparation_ = preparation;
    preparationReady_ = false;
    beginWhenReady_ = false;
    deviceLoss_ = {};
    QPointer<RecordingController> self(this);
    onWorker(
        [preparation, self, serial = preparation->serial()] {
            // From a capture, encoder or device thread: over to the main thread, for this
            // recording only.
            preparation->run(
                [self, serial](const Error& error) {
                    callOnMainThread([self, serial, error] {
                        if (self) self->captureFailed(serial, error);
                    });
                },
                [self, serial](CaptureDevice device, double hostSeconds) {
                    callOnMainThread([self, serial, device, hostSeconds] {
                        if (self) self->deviceLost(serial, device, hostSeconds);
                    });
                });
        },
        [this, preparation] { prepared(preparation); });
}

void RecordingController::prepared(const std::shared_ptr<RecordingPreparation>& preparation) {
    // Given up meanwhile: its release is queued behind it.
    if (preparation != preparation_) return;
    if (preparation->content) content_ = *preparation->content;
    switch (preparation->outcome) {
        case RecordingPreparation::Outcome::ready:
            preparationReady_ = true;
            if (beginWhenReady_) begin();
            return;
        case RecordingPreparation::Outcome::pending:
        case RecordingPreparation::Outcome::sourceGone:
        case RecordingPreparation::Outcome::failed: break;
    }
    // Everything it opened is closed again and its folder gone.
    preparation_.reset();
    services_.library->releaseProjectFolder(preparation->folder());
    endCountdown();
    starting_ = false;
    // Before any alert, which shows on the main window.
    bringOwnWindowsBack();
    if (preparation->outcome == RecordingPreparation::Outcome::failed && preparation->error) {
        // A library that could not take the movie is named in the user's words ("the disk is
        // full"), not the writer's ("Could not create raw.mov").
        Error error = *preparation->error;
        const std::filesystem::path root = services_.library->root();
        if (isDiskFull(error)) {
            error = Error::fromLibrary(ErrorDomain::fileSystem, error.code,
                                       cannotWriteMessage(root, QStringLiteral("the disk is full")).toStdString(),
                                       error.describe());
        } else if (auto refused = cannotRecordInto(root, services_.freeSpace, 1)) {
            error = std::move(*refused).because(error);
        }
        qCWarning(recorderLog).noquote() << "Recording couldn’t start:" << QString::fromStdString(error.describe());
        failed(error);
        return;
    }
    setPhase(Phase::choosing());
}

void RecordingController::abandonPreparation() {
    if (!preparation_) return;
    std::shared_ptr<RecordingPreparation> preparation = std::move(preparation_);
    preparationReady_ = false;
    beginWhenReady_ = false;
    const std::filesystem::path folder = preparation->folder();
    onWorker([preparation] { preparation->release(); },
             [this, folder] { services_.library->releaseProjectFolder(folder); });
}

void RecordingController::begin() {
    std::shared_ptr<RecordingPreparation> preparation = std::move(preparation_);
    preparationReady_ = false;
    beginWhenReady_ = false;
    clearScreenFor(*preparation);
    // One reading: the movie, the pointer log and the elapsed time all begin there.
    const double now = hostNow();
    preparation->session->begin(now);

    running_ = std::make_unique<Running>();
    running_->session = preparation->session;
    running_->logger = std::move(preparation->logger);
    running_->windowId = preparation->windowId;
    running_->logRect = preparation->logRect;
    running_->serial = preparation->serial();
    startHost_ = now;
    pauses_ = PauseClock();
    isPaused_ = false;
    elapsed_ = 0;
    ticks_ = 0;
    starting_ = false;
    setPhase(Phase::recording());
    if (!barAway_) services_.bar->show();
    scheduleTick();
    emit changed();
    // Once the source runs it knows what this desktop keeps from it; the user hears of each
    // kind of gap once, not at every recording.
    if (services_.pointer) {
        const PointerLimits limits = services_.pointer->limits();
        // The reel says why it has no pointer data, in the editor's words.
        pointerInPicture_ = limits.noPositions;
        const QString told = untoldPointerLimits(limits, settings());
        if (!told.isEmpty()) {
            // A toast shows on the main window: one put away hears it when it comes back.
            if (mainAway_) {
                heldToast_ = told;
            } else {
                services_.notices->toast(told);
            }
        }
    }
}

void RecordingController::clearScreenFor(RecordingPreparation& preparation) {
    if (!ownWindowsShown_) return;
    // The note stayed on the bar through the countdown: said.
    if (!stopNote().isEmpty()) settings().setValue(SettingsStore::toldHowToStopWithoutBar, true);
    // The countdown is already hidden; the bar stays only where it is known to be off the
    // display the desktop shares, as the desktop said.
    barAway_ = barOn(preparation.sharedDisplay);
    if (barAway_) services_.bar->hide();
    services_.countdown->waitUntilGone();
    const double gone = hostNow();
    qCInfo(recorderLog, "Lumivid's windows left the recorded screen at %.3f (host clock); frames are kept from "
           "pictures made from %.3f on", gone, gone + kOwnWindowsGoneSeconds);
    preparation.session->dropScreenUntil(gone + kOwnWindowsGoneSeconds, gone + kOwnWindowsShownSeconds);
}

void RecordingController::bringOwnWindowsBack() {
    ownWindowsShown_ = false;
    const bool bar = std::exchange(barAway_, false);
    const bool main = std::exchange(mainAway_, false);
    const QString held = std::exchange(heldToast_, QString());
    // A quit has hidden every window already, for good (and keeps the toast for the next start).
    if (!quitting_) {
        // Stopped: the bar shows it is saving, as it does where it never left.
        if (bar && phase_.is(Phase::Kind::finishing)) services_.bar->show();
        if (main) services_.notices->bringMainBack();
    }
    if (!held.isEmpty()) services_.notices->toast(held);
}

void RecordingController::captureFailed(int serial, const Error& error) {
    if (running_ && running_->serial == serial) {
        failed(error);
        return;
    }
    // The capture broke off before the recording began (a window closed during the countdown).
    if (!preparation_ || preparation_->serial() != serial) return;
    abandonPreparation();
    endCountdown();
    starting_ = false;
    bringOwnWindowsBack();
    failed(error);
}

void RecordingController::deviceLost(int serial, CaptureDevice device, double hostSeconds) {
    std::optional<double>& stoppedAt =
        device == CaptureDevice::microphone ? deviceLoss_.microphone : deviceLoss_.camera;
    if ((running_ && running_->serial == serial) || (stopJob_ && stopJob_->serial == serial)) {
        // Where its sound or pictures end in the movie; the clocks of this recording still
        // hold while it is being saved.
        stoppedAt = std::max(0.0, hostSeconds - startHost_ - pauses_.paused(hostSeconds));
    } else if (preparation_ && preparation_->serial() == serial) {
        // Gone before the recording began: the recording has none of it.
        stoppedAt = 0.0;
    } else {
        return;  // a recording already handed over, or given up
    }
    qCWarning(recorderLog).noquote() << "The recording goes on:" << deviceLoss_.sentence();
    emit changed();
}

void RecordingController::failed(const Error& error) {
    if (tickTimer_) {
        services_.clock->cancel(*tickTimer_);
        tickTimer_.reset();
    }
    if (phase_.is(Phase::Kind::recording)) {
        qCWarning(recorderLog).noquote() << "The recording stopped early:" << QString::fromStdString(error.describe());
        if (isDiskFull(error) || spaceRunningOut()) {
            stopForFullDisk(kDiskFullNote);
            return;
        }
        // What was captured is kept and becomes a reel; the user learns why it ended.
        stop();
        if (stopJob_) stopJob_->userTold = true;
        services_.notices->toast(QStringLiteral("The recording stopped early: ") +
                                 QString::fromStdString(error.message));
        return;
    }
    setPhase(Phase::idle());
    services_.bar->hide();
    services_.library->screenAccess().refreshScreenAccess();
    services_.notices->alert(QStringLiteral("Recording couldn’t start"), QString::fromStdString(error.message));
}

void RecordingController::stopForFullDisk(const QString& note) {
    stop();
    if (!stopJob_) return;
    stopJob_->userTold = true;
    stopJob_->diskNote = note;
}

bool RecordingController::spaceRunningOut() const {
    if (!services_.freeSpace) return false;
    const std::optional<std::uint64_t> free = services_.freeSpace(folder_);
    if (free && *free < kStopMarginBytes) {
        qCWarning(recorderLog) << "Only" << *free << "bytes free in" << QString::fromStdString(folder_.string());
        return true;
    }
    return false;
}

// --- Tick -----------------------------------------------------------------------------------

void RecordingController::scheduleTick() {
    tickTimer_ = services_.clock->schedule(kTickMs, [this] {
        tickTimer_.reset();
        tick();
    });
}

void RecordingController::tick() {
    if (!phase_.is(Phase::Kind::recording)) return;
    const double now = hostNow();
    elapsed_ = std::max(0.0, now - startHost_ - pauses_.paused(now));
    if (++ticks_ % kWindowFollowTicks == 0) followWindow();
    if (running_) running_->logger->tick();
    if (ticks_ % kSpaceCheckTicks == 0 && spaceRunningOut()) {
        stopForFullDisk(kDiskNearlyFullNote);
        return;
    }
    emit changed();
    scheduleTick();
}

void RecordingController::followWindow() {
    if (!running_ || !running_->windowId) return;
    // That window alone: listing every window each half second would cost far more.
    const std::optional<QRect> frame = services_.sources->windowFrame(*running_->windowId);
    if (!frame || QRectF(*frame) == running_->logRect) return;
    running_->logRect = *frame;
    running_->logger->moveRect(running_->logRect);
}

// --- Stop and hand-over ---------------------------------------------------------------------

void RecordingController::stop() {
    if (!phase_.is(Phase::Kind::recording) || !running_) return;
    setPhase(Phase::finishing());
    if (tickTimer_) {
        services_.clock->cancel(*tickTimer_);
        tickTimer_.reset();
    }
    // One reading: the last pause ends there, in both clocks, and so does the movie.
    const double now = hostNow();
    if (isPaused_) {
        pauses_.resume(now);
        running_->session->resume(now);
        isPaused_ = false;
    }
    if (services_.pointer) services_.pointer->stop();
    running_->session->stopSources();
    // Nothing more is recorded: what stepped aside comes back.
    bringOwnWindowsBack();

    auto job = std::make_unique<StopJob>();
    job->session = running_->session;
    job->logger = std::move(running_->logger);
    job->pauses = pauses_;
    job->folder = folder_;
    job->elapsed = elapsed_;
    job->serial = running_->serial;
    running_.reset();
    job->outcome = std::async(std::launch::async,
                              [self = QPointer<RecordingController>(this), session = job->session,
                               raw = folder_ / "raw.mov", serial = job->serial, now, logger = job->logger.get()] {
                                  StopJob::Outcome outcome;
                                  outcome.result = session->finish(now);
                                  // Its last rows may wait on the disk; events.json is made from the logger's memory.
                                  logger->closeJournal();
                                  if (auto probe = probeMovie(raw); probe && std::isfinite(probe->durationSeconds)) {
                                      outcome.duration = probe->durationSeconds;
                                  }
                                  callOnMainThread([self, serial] {
                                      if (self && self->stopJob_ && self->stopJob_->serial == serial) {
                                          self->completeStop();
                                      }
                                  });
                                  return outcome;
                              });
    stopJob_ = std::move(job);
    emit changed();
}

void RecordingController::completeStop() {
    std::unique_ptr<StopJob> job = std::move(stopJob_);
    if (!job) return;
    StopJob::Outcome outcome = job->outcome.get();
    const bool hasFrames = job->session->hasFrames();
    job->session.reset();
    const double duration = outcome.duration.value_or(job->elapsed);
    if (outcome.result.writeError && !job->userTold) {
        // Finishing the movie failed (a full disk at the very end): what is there is kept.
        qCWarning(recorderLog).noquote() << "Finishing raw.mov failed:"
                                         << QString::fromStdString(outcome.result.writeError->describe());
        if (isDiskFull(*outcome.result.writeError)) {
            job->diskNote = kDiskFullAtEndNote;
        } else {
            services_.notices->toast(QStringLiteral("The recording couldn’t be saved completely: ") +
                                     QString::fromStdString(outcome.result.writeError->message));
        }
    }
    handOver(*job, outcome.result, hasFrames, outcome.duration.has_value(), duration);
    settleQuit();
}

void RecordingController::handOver(StopJob& job, const CaptureResult& result, bool hasFrames, bool playable,
                                   double duration) {
    const std::filesystem::path folder = folder_;
    RecordingEvents events = job.logger->finish(result.firstFrameHost, duration, job.pauses);
    events.pointerInPicture = std::exchange(pointerInPicture_, false);
    bool eventsSaved = false;
    if (hasFrames) {
        if (auto bytes = events.encodeFile()) {
            eventsSaved = writeFileAtomically(folder / "events.json", *bytes).ok();
        }
    }
    // What the toast tells of a device that stopped; the next recording starts without it.
    const DeviceLoss loss = std::exchange(deviceLoss_, {});
    services_.bar->hide();
    setPhase(Phase::idle());
    // A new recording may start from here while the library registers this one.

    if (!hasFrames) {
        removeReelFolder(folder);
        services_.library->releaseProjectFolder(folder);
        emit handedOver(QString());
        return;
    }
    // What the user hears once the library has answered, in one message.
    QStringList told;
    if (job.diskNote) told << *job.diskNote;
    const bool diskFull = job.diskNote.has_value();
    std::error_code ignored;
    if (!eventsSaved && diskFull && playable && std::filesystem::exists(RecordingJournal::pathIn(folder), ignored)) {
        // The journal beside the movie still holds the pointer and the clicks; registering now
        // would let it go with them. The library's recovery makes both files from it once the
        // disk has room again, as it does for a recording cut short.
        qCWarning(recorderLog) << "events.json could not be written in" << QString::fromStdString(folder.string())
                               << "; the recording waits for the disk to have room";
        told << QStringLiteral("It is in %1 and appears in the library once the disk has room again.")
                    .arg(shownPath(folder));
        if (loss.any()) told << loss.sentence();
        services_.library->releaseProjectFolder(folder);
        services_.notices->toast(told.join(u' '));
        emit handedOver(QString());
        return;
    }
    if (!eventsSaved) {
        qCWarning(recorderLog) << "events.json could not be written in" << QString::fromStdString(folder.string());
        told << QStringLiteral("The pointer and clicks of this recording couldn’t be saved.");
    }
    QPointer<RecordingController> self(this);
    ++handOversUnderWay_;
    services_.library->registerRecording(
        folder, recordingName(QDateTime::currentDateTime()), result.hasCamera, result.cameraOffset, result.hasAudio,
        [self, folder, playable, diskFull, told, loss](Result<Project> project) mutable {
            if (!project) {
                qCWarning(recorderLog).noquote()
                    << "The recording in" << QString::fromStdString(folder.string())
                    << "was not registered:" << QString::fromStdString(project.error().describe());
                if (playable) {
                    // raw.mov plays (every finished fragment does): the folder stays, and the
                    // library's recovery lists it once its project file can be written.
                    told << (diskFull ? QStringLiteral("It is in %1 and appears in the library once the disk has "
                                                       "room again.")
                                      : QStringLiteral("The recording is kept in %1 but couldn’t be added to the "
                                                       "library: its project file couldn’t be written."))
                                .arg(shownPath(folder));
                } else {
                    removeReelFolder(folder);
                    told << QStringLiteral("The recording couldn’t be kept: its movie can’t be played.");
                }
            } else {
                // The reel is whole: nothing is left to recover.
                removeJournal(folder);
                // A reel that went quiet (or lost its camera) part-way says where, in the toast
                // that says it is saved; behind a full disk's note, as a sentence of its own.
                if (loss.any()) {
                    if (diskFull) {
                        told << loss.sentence();
                    } else {
                        told.prepend(loss.savedText());
                    }
                }
            }
            if (!self) return;
            --self->handOversUnderWay_;
            if (!told.isEmpty()) self->services_.notices->toast(told.join(u' '));
            if (project) {
                emit self->reelRecorded(*project);
                // Quitting: the reel waits in the library for the next start.
                if (!self->quitting_) self->services_.notices->showMain();
            }
            emit self->handedOver(project ? QString::fromStdString(folder.string()) : QString());
            emit self->changed();
            self->settleQuit();
        });
}

// --- Toggle and quit ------------------------------------------------------------------------

void RecordingController::toggle() {
    switch (phase_.kind) {
        case Phase::Kind::idle: openBar(); break;
        case Phase::Kind::choosing:
            // A start without a countdown may be opening its devices: they are let go.
            abandonPreparation();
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
    quitting_ = true;
    if (phase_.is(Phase::Kind::countdown)) cancelCountdown();
    abandonPreparation();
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
    quitWaiters_.push_back(std::move(done));
    settleQuit();
}

void RecordingController::settleQuit() {
    if (quitWaiters_.empty() || stopJob_ || tasksUnderWay_ > 0 || handOversUnderWay_ > 0) return;
    // Told from the event loop, never from inside the step that ended the last piece of work.
    QTimer::singleShot(0, this, [waiters = std::exchange(quitWaiters_, {})] {
        for (const auto& waiter : waiters) {
            if (waiter) waiter();
        }
    });
}

void RecordingController::finishNow() {
    // The session's end asks for this and may then be called off: recording stays possible
    // unless a quit is under way.
    const bool wasQuitting = quitting_;
    const bool mainWasAway = mainAway_;
    windDown();
    // A start given up is released (its devices closed, its folder removed) before the end.
    preparations_.waitForDone();
    if (stopJob_) {
        stopJob_->outcome.wait();
        completeStop();
    }
    // The registration writes the project file on the library's threads.
    if (handOversUnderWay_ > 0) services_.library->waitForBackgroundWork();
    quitting_ = wasQuitting;
    // The session did not end after all: the window put away comes back.
    if (mainWasAway && !quitting_) services_.notices->bringMainBack();
}

}  // namespace lumivid
