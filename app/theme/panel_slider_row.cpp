#include "app/theme/panel_slider_row.h"

#include <QMouseEvent>

namespace lumivid {

PanelSliderRow::PanelSliderRow(const QString& label, double minimum, double maximum, QWidget* parent)
    : ValueSlider(label, minimum, maximum, parent) {
    connect(this, &ValueSlider::valueChanged, this, &PanelSliderRow::report);
}

void PanelSliderRow::showValue(double value) {
    showing_ = true;
    setValue(value);
    showing_ = false;
}

void PanelSliderRow::report(double value) {
    if (showing_) return;
    if (!began_) {
        began_ = true;
        emit editBegan();
    }
    emit edited(value);
    // A key press is a whole gesture of its own.
    if (!held_) finish();
}

void PanelSliderRow::finish() {
    if (!began_) return;
    began_ = false;
    emit editEnded();
}

void PanelSliderRow::mousePressEvent(QMouseEvent* event) {
    held_ = event->button() == Qt::LeftButton;
    ValueSlider::mousePressEvent(event);
    // A press beside the slider's row starts nothing.
    if (!event->isAccepted()) held_ = false;
}

void PanelSliderRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool ends = held_ && event->button() == Qt::LeftButton;
    ValueSlider::mouseReleaseEvent(event);
    if (ends) {
        held_ = false;
        finish();
    }
}

void PanelSliderRow::hideEvent(QHideEvent* event) {
    // A slider taken away mid-drag never sees its release; its gesture ends here.
    held_ = false;
    finish();
    ValueSlider::hideEvent(event);
}

}  // namespace lumivid
