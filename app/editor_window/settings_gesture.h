#pragma once

#include <optional>

#include "app/editor/editor_model.h"

namespace lumivid {

class PanelSliderRow;

// How the side panel's controls write the reel's settings: each of the user's gestures is one
// undo step. A click (a switch, a chip, a menu item, a corner) is one edit. A drag shows every
// step live as a plain write and becomes one step when it ends, so the history holds the drag
// as a whole, not its hundred positions, and nothing at all when it ends where it began.
class SettingsGesture {
public:
    explicit SettingsGesture(EditorModel& model) : model_(model) {}

    // A whole gesture at once.
    void apply(const EditorModel::Change& change);

    // A drag: begin(), step() for every position, end() at the release.
    void begin();
    void step(const EditorModel::Change& change);
    void end();

private:
    EditorModel& model_;
    std::optional<ProjectSettings> before_;
    std::optional<ProjectSettings> written_;
};

// Makes each of the slider's gestures one gesture on the settings field it edits.
void bindSlider(PanelSliderRow& slider, SettingsGesture& gesture, double ProjectSettings::*field);

}  // namespace lumivid
