/*
 * Builds the shot list straight from the model's settings and duration through Storyboard, and
 * finds the selected shot in that fresh list by the model's selected time.
 */
#include "app/editor_window/panel_shots.h"

#include "app/editor/editor_model.h"
#include "core/shots/storyboard.h"

namespace lumivid {

std::vector<Shot> currentShots(const EditorModel& model) {
    return Storyboard::shots(model.settings(), model.duration());
}

std::optional<Shot> selectedShot(const EditorModel& model) {
    const std::optional<double> at = model.selectedShotTime();
    if (!at) return std::nullopt;
    return Storyboard::shot(*at, currentShots(model));
}

}  // namespace lumivid
