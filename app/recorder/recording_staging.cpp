/*
 * Copies the controller's phase, mode, displays, selection, area, elapsed time and pause state
 * into a staging value, in the struct's field order.
 */
#include "app/recorder/recording_staging.h"

#include "app/recorder/recording_controller.h"

namespace lumivid {

RecordingStaging RecordingStaging::of(const RecordingController& controller) {
    return RecordingStaging{controller.phase(),     controller.mode(), controller.displays(), controller.selection(),
                            controller.area(),      controller.elapsed(), controller.isPaused()};
}

}  // namespace lumivid
