/*
 * Wires a panel slider's begin, edit and end signals to the model's gesture calls, so every value
 * goes into the given settings field through one begin, update and commit sequence.
 */
#include "app/editor_window/slider_binding.h"

#include "app/theme/panel_slider_row.h"

namespace lumivid {

void bindSlider(PanelSliderRow& slider, EditorModel& model, double ProjectSettings::*field, const QString& name) {
    // The slider is each connection's context object, so the connections go when it is destroyed;
    // the model is captured by reference and must outlive the slider.
    QObject::connect(&slider, &PanelSliderRow::editBegan, &slider, [&model, name] { model.beginGesture(name); });
    QObject::connect(&slider, &PanelSliderRow::edited, &slider, [&model, field](double value) {
        model.update([field, value](ProjectSettings& settings) { settings.*field = value; });
    });
    QObject::connect(&slider, &PanelSliderRow::editEnded, &slider, [&model] { model.commit(); });
}

}  // namespace lumivid
