#pragma once

#include <QString>

#include "app/editor/editor_model.h"

namespace lumivid {

class PanelSliderRow;

// Makes each of the slider's gestures (a drag, or one key press) one gesture of the model on
// the settings field it edits: every position shows at once, the release makes one undo step,
// and a drag that ends where it began makes none.
void bindSlider(PanelSliderRow& slider, EditorModel& model, double ProjectSettings::*field, const QString& name);

}  // namespace lumivid
