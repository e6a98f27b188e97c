/*
 * Adapts a RecordingController to the RecorderControls interface the shell drives. Each query and
 * command is passed straight to the controller. Its phase kinds map one to one onto the
 * interface's Phase. Its changed, screenAccessNeeded and reelRecorded signals are re-emitted as
 * the interface's own. The controller is held by reference, so it must outlive this adapter.
 */
#include "app/shell/controller_recorder.h"

#include "app/recorder/recording_controller.h"

namespace lumivid {

ControllerRecorder::ControllerRecorder(RecordingController& controller, QObject* parent)
    : RecorderControls(parent), controller_(controller) {
    // These are signal-to-signal connections, so listeners of the interface hear the controller
    // without knowing its type.
    connect(&controller_, &RecordingController::changed, this, &RecorderControls::changed);
    connect(&controller_, &RecordingController::screenAccessNeeded, this, &RecorderControls::screenAccessNeeded);
    connect(&controller_, &RecordingController::reelRecorded, this, &RecorderControls::reelRecorded);
}

RecorderControls::Phase ControllerRecorder::phase() const {
    switch (controller_.phase().kind) {
        case RecordingPhase::Kind::idle: return Phase::idle;
        case RecordingPhase::Kind::choosing: return Phase::choosing;
        case RecordingPhase::Kind::countdown: return Phase::countdown;
        case RecordingPhase::Kind::recording: return Phase::recording;
        case RecordingPhase::Kind::finishing: return Phase::finishing;
    }
    // Reached only when the kind holds a value outside the listed enumerators; idle is the
    // fallback then.
    return Phase::idle;
}

bool ControllerRecorder::isPaused() const { return controller_.isPaused(); }

double ControllerRecorder::elapsed() const { return controller_.elapsed(); }

void ControllerRecorder::openBar() { controller_.openBar(); }

// In any phase other than choosing this does nothing, because the guard keeps toggle from running
// where it does more than close the bar.
void ControllerRecorder::closeBar() {
    // The controller's own toggle closes the bar while choosing, and does only that there.
    if (controller_.phase().is(RecordingPhase::Kind::choosing)) controller_.toggle();
}

void ControllerRecorder::cancelCountdown() { controller_.cancelCountdown(); }

void ControllerRecorder::stop() { controller_.stop(); }

void ControllerRecorder::togglePause() { controller_.togglePause(); }

// The callback is moved on untouched; when it runs is up to the controller.
void ControllerRecorder::finishBeforeQuit(std::function<void()> done) { controller_.finishBeforeQuit(std::move(done)); }

void ControllerRecorder::finishNow() { controller_.finishNow(); }


}  // namespace lumivid
