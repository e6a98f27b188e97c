#pragma once

#include "app/theme/value_slider.h"

namespace lumivid {

// A ValueSlider that tells its user's gestures apart from values shown into it: a drag from
// press to release, or one key press, is reported as editBegan(), edited() at every step and
// editEnded(), while showValue() moves the knob without reporting anything. Controls bound to
// a value that keeps an undo history make one step of each gesture this way.
class PanelSliderRow : public ValueSlider {
    Q_OBJECT

public:
    PanelSliderRow(const QString& label, double minimum, double maximum, QWidget* parent = nullptr);

    // Shows `value` as the bound value stands now; reports nothing.
    void showValue(double value);
    // Between editBegan() and editEnded().
    bool isEditing() const { return began_; }

signals:
    void editBegan();
    void edited(double value);
    void editEnded();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void report(double value);
    void finish();

    bool showing_ = false;
    // The button is down on the slider: steps wait for the release to end the gesture.
    bool held_ = false;
    bool began_ = false;
};

}  // namespace lumivid
