/*
 * Sends one press of the record toggle to a single operation picked by the current phase; each
 * case returns right after its call, and finishing gets none.
 */
#include "app/shell/recorder_controls.h"

namespace lumivid {

void toggleRecorder(RecorderControls& recorder) {
    switch (recorder.phase()) {
        case RecorderControls::Phase::idle: recorder.openBar(); return;
        case RecorderControls::Phase::choosing: recorder.closeBar(); return;
        case RecorderControls::Phase::countdown: recorder.cancelCountdown(); return;
        case RecorderControls::Phase::recording: recorder.stop(); return;
        case RecorderControls::Phase::finishing: return;
    }
}

}  // namespace lumivid
