/*
 * Builds Animation values through named factories and maps a curve's progress through its easing.
 * The two Bézier curves are each built once, on first use, and linear and spring pass progress
 * through unchanged.
 */
#include "app/polish/animation.h"

#include <QPointF>

#include <algorithm>

namespace lumivid {

namespace {

// The standard cubic Béziers of ease-in-out and ease-out, the same curves the product's
// timings were tuned with.
QEasingCurve bezier(QPointF c1, QPointF c2) {
    // The spline runs from (0,0) to (1,1), and c1 and c2 are its two control points.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1.0, 1.0));
    return curve;
}

}  // namespace

Animation Animation::spring(double responseS, double dampingFraction) {
    Animation animation;
    animation.curve = Curve::spring;
    animation.responseS = responseS;
    animation.dampingFraction = dampingFraction;
    return animation;
}

Animation Animation::easeInOut(double durationS) {
    Animation animation;
    animation.curve = Curve::easeInOut;
    animation.durationS = durationS;
    return animation;
}

Animation Animation::easeOut(double durationS) {
    Animation animation;
    animation.curve = Curve::easeOut;
    animation.durationS = durationS;
    return animation;
}

Animation Animation::linear(double durationS) {
    Animation animation;
    animation.curve = Curve::linear;
    animation.durationS = durationS;
    return animation;
}

double Animation::ease(double progress) const {
    // Progress outside 0…1 is clamped, so a late frame at 1.2 still gives the curve's end value,
    // 1.
    const double t = std::clamp(progress, 0.0, 1.0);
    switch (curve) {
        case Curve::easeInOut: {
            static const QEasingCurve inOut = bezier({0.42, 0.0}, {0.58, 1.0});
            return inOut.valueForProgress(t);
        }
        case Curve::easeOut: {
            static const QEasingCurve out = bezier({0.0, 0.0}, {0.58, 1.0});
            return out.valueForProgress(t);
        }
        case Curve::linear:
        // A spring's value comes from the Spring solver in Animator, so here it only passes t
        // through.
        case Curve::spring: break;
    }
    return t;
}

}  // namespace lumivid
