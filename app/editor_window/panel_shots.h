#pragma once

#include <optional>
#include <vector>

#include "core/shots/shot.h"

namespace lumivid {

class EditorModel;

// The shots as the model's settings make them now. The model tells of a settings change
// before it has worked its own shot list out again, so a view that answers the change reads
// the list from the settings rather than the model's copy of a moment ago.
std::vector<Shot> currentShots(const EditorModel& model);
// The shot at the model's selected time; none without a selection or past the last shot.
std::optional<Shot> selectedShot(const EditorModel& model);

}  // namespace lumivid
