#include "app/recorder/recording_run.h"

#include <algorithm>
#include <utility>

#include "app/log/app_log.h"
#include "app/recorder/recorder_services.h"
#include "app/recorder/recording_preparation.h"
#include "app/settings/settings_store.h"

namespace lumivid {

namespace {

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

RecordingRun::RecordingRun(const RecorderServices& services, QObject* parent)
    : QObject(parent), services_(services), window_(services.sources), disk_(services.freeSpace) {
    // The disk's answer may come a while after it was asked: only the recording under way stops.
    connect(&disk_, &RecordingDiskWatch::runningOut, this, [this] {
        if (session_) emit diskNearlyFull();
    });
}

RecordingRun::~RecordingRun() { halt(); }

void RecordingRun::begin(RecordingPreparation& preparation, double now) {
    preparation.session->begin(now);
    session_ = preparation.session;
    // Known since the devices opened; what stopped during the countdown is kept beside it.
    deviceLoss_.microphoneMissing = session_->microphoneMissing();
    deviceLoss_.cameraMissing = session_->cameraMissing();
    logger_ = std::move(preparation.logger);
    window_.begin(preparation.windowId, preparation.logRect);
    disk_.watch(preparation.folder());
    serial_ = preparation.serial();
    startHost_ = now;
    pauses_ = PauseClock();
    isPaused_ = false;
    elapsed_ = 0;
    ticks_ = 0;
    scheduleTick();
}

QString RecordingRun::pointerLimitsToTell(SettingsStore& settings) {
    if (!services_.pointer) return {};
    const PointerLimits limits = services_.pointer->limits();
    // The reel says why it has no pointer data, in the editor's words.
    pointerInPicture_ = limits.noPositions;
    return untoldPointerLimits(limits, settings);
}

void RecordingRun::togglePause() {
    if (!session_) return;
    // One reading for both clocks, so the pointer log and the movie remove the same time.
    const double now = services_.hostClock();
    if (isPaused_) {
        pauses_.resume(now);
        session_->resume(now);
        logger_->resume(now);
    } else {
        pauses_.pause(now);
        session_->pause(now);
        logger_->pause(now);
    }
    isPaused_ = !isPaused_;
    const double later = services_.hostClock();
    elapsed_ = std::max(0.0, later - startHost_ - pauses_.paused(later));
}

void RecordingRun::stopTicks() {
    if (!tickTimer_) return;
    services_.clock->cancel(*tickTimer_);
    tickTimer_.reset();
}

RecordingRun::Stopped RecordingRun::stop(double now) {
    stopTicks();
    if (isPaused_) {
        pauses_.resume(now);
        session_->resume(now);
        isPaused_ = false;
    }
    if (services_.pointer) services_.pointer->stop();
    session_->stopSources();
    Stopped stopped{std::move(session_), std::move(logger_), pauses_, elapsed_, serial_};
    session_.reset();
    window_.end();
    disk_.forget();
    return stopped;
}

void RecordingRun::halt() {
    stopTicks();
    disk_.forget();
    if (!session_) return;
    if (services_.pointer) services_.pointer->stop();
    session_->stopSources();
}

double RecordingRun::recordedAt(double hostSeconds) const {
    return std::max(0.0, hostSeconds - startHost_ - pauses_.paused(hostSeconds));
}

void RecordingRun::deviceStopped(CaptureDevice device, double seconds) {
    (device == CaptureDevice::microphone ? deviceLoss_.microphone : deviceLoss_.camera) = seconds;
    qCWarning(recorderLog).noquote() << "The recording goes on:" << deviceLoss_.sentence();
}

DeviceLoss RecordingRun::takeDeviceLoss() { return std::exchange(deviceLoss_, {}); }

bool RecordingRun::takePointerInPicture() { return std::exchange(pointerInPicture_, false); }

void RecordingRun::stage(double elapsed, bool paused) {
    elapsed_ = elapsed;
    isPaused_ = paused;
}

void RecordingRun::scheduleTick() {
    tickTimer_ = services_.clock->schedule(kTickMs, [this] {
        tickTimer_.reset();
        tick();
    });
}

void RecordingRun::tick() {
    if (!session_) return;
    const double now = services_.hostClock();
    elapsed_ = std::max(0.0, now - startHost_ - pauses_.paused(now));
    if (++ticks_ % RecordedWindowFollow::kFollowTicks == 0) window_.follow(*logger_);
    logger_->tick();
    if (ticks_ % RecordingDiskWatch::kCheckTicks == 0) disk_.check();
    emit ticked();
    scheduleTick();
}

}  // namespace lumivid
