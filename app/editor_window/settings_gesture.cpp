#include "app/editor_window/settings_gesture.h"

#include <utility>

#include "app/theme/panel_slider_row.h"

namespace lumivid {

void SettingsGesture::apply(const EditorModel::Change& change) { model_.edit(change); }

void SettingsGesture::begin() {
    before_ = model_.settings();
    written_.reset();
}

void SettingsGesture::step(const EditorModel::Change& change) {
    if (!before_) begin();
    ProjectSettings next = model_.settings();
    change(next);
    written_ = next;
    model_.setSettings(next);
}

void SettingsGesture::end() {
    const std::optional<ProjectSettings> before = std::exchange(before_, std::nullopt);
    const std::optional<ProjectSettings> written = std::exchange(written_, std::nullopt);
    // Something else wrote the settings during the drag (an undo from the keyboard): the drag's
    // writes stay as they are, joined to whatever step stands now.
    if (!before || !written || model_.settings() != *written) return;
    // A drag that ends where it began leaves nothing: the model records no step for it.
    model_.recordStep(*before);
}

void bindSlider(PanelSliderRow& slider, SettingsGesture& gesture, double ProjectSettings::*field) {
    QObject::connect(&slider, &PanelSliderRow::editBegan, &slider, [&gesture] { gesture.begin(); });
    QObject::connect(&slider, &PanelSliderRow::edited, &slider, [&gesture, field](double value) {
        gesture.step([field, value](ProjectSettings& settings) { settings.*field = value; });
    });
    QObject::connect(&slider, &PanelSliderRow::editEnded, &slider, [&gesture] { gesture.end(); });
}

}  // namespace lumivid
