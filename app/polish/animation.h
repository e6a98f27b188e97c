#pragma once

#include <QEasingCurve>

namespace lumivid {

// How a value travels to a new target: a damped spring or a timed curve.
struct Animation {
    enum class Curve { spring, easeInOut, easeOut, linear };

    Curve curve = Curve::spring;
    double responseS = 0.32;        // spring: period of the undamped swing
    double dampingFraction = 0.86;  // spring: share of critical damping
    double durationS = 0.0;         // curves

    static Animation spring(double responseS, double dampingFraction);
    static Animation easeInOut(double durationS);
    static Animation easeOut(double durationS);
    static Animation linear(double durationS);

    bool isSpring() const { return curve == Curve::spring; }
    // Progress 0…1 of a curve mapped through its easing; springs are not eased this way.
    double ease(double progress) const;

    bool operator==(const Animation&) const = default;
};

}  // namespace lumivid
