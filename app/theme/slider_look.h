#pragma once

#include <QRect>

class QPainter;
class QStyleOptionSlider;

namespace lumivid {

// How the sliders Qt draws itself look: the shared controls' slider (a thin rounded track filled
// in the accent up to a small white knob), on a window of either look.
struct SliderLook {
    SliderLook() = delete;

    static constexpr int trackHeight = 4;
    static constexpr int knobDiameter = 12;
    // The slider's height: the knob with room for its shadow and the keyboard's ring.
    static constexpr int thickness = 18;

    // Where the knob sits for the slider's position; the groove is the whole slider.
    static QRect knobRect(const QStyleOptionSlider& slider);
    static void paint(QPainter& painter, const QStyleOptionSlider& slider);
};

}  // namespace lumivid
