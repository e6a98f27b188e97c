#pragma once

#include <QRectF>
#include <optional>
#include <vector>

#include "app/recorder/capture_source.h"
#include "app/recorder/recording_phase.h"

namespace lumivid {

class RecordingController;

// The recorder as the screenshot tour shows it: the state its panels draw, put in place with no
// source opened, no countdown run and no frame captured (RecordingController::stage). The tour
// takes the recorder as it is and changes what each picture needs.
struct RecordingStaging {
    RecordingPhase phase = RecordingPhase::idle();
    RecordingMode mode = RecordingMode::display;
    std::vector<CaptureSource> displays;
    std::optional<CaptureSource::Kind> selection;
    std::optional<QRectF> area;
    double elapsed = 0;
    bool paused = false;

    // What `controller` shows now.
    static RecordingStaging of(const RecordingController& controller);
};

}  // namespace lumivid
