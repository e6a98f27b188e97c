#pragma once

#include <QString>

#include "app/editor_window/panel_section.h"

namespace lumivid {

class EditorModel;
struct RecordingEvents;
struct ProjectSettings;

// The one-line state each side-panel section shows in its header, so a closed section still
// tells what it holds. Plain computations on the model, cheap enough to run on every change.

// The built-in Look the settings match, else "Custom".
QString lookSummary(const ProjectSettings& settings);
// "No data" for a reel without pointer samples, else the pointer's size or "Hidden".
QString pointerSummary(const RecordingEvents& events, const ProjectSettings& settings);
// "None" without a camera recording, "Missing" when its movie was not there as the reel opened
// (`available` false), else the bubble's shape or "Hidden".
QString cameraSummary(bool recorded, bool available, const ProjectSettings& settings);
// How much shorter the finished video is than the recording; "As recorded" within 0.05 s.
QString speedSummary(double recordedSeconds, double finishedSeconds);

// The summary of `section` for the model's present state.
QString panelSummary(const EditorModel& model, PanelSection section);

}  // namespace lumivid
