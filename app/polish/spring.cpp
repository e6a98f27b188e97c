/*
 * Advances a damped spring of unit mass over any time step with the exact solution, and tells when
 * it has come to rest. The constructor turns the response period into an angular frequency. step()
 * works on the offset from the target and picks the underdamped, critical or overdamped formula by
 * the damping fraction.
 */
#include "app/polish/spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivid {

namespace {

constexpr double kRestDistance = 5e-4;
constexpr double kRestSpeed = 5e-3;

}  // namespace

// A response of 0.5 s gives omega = 2π / 0.5 ≈ 12.57 rad/s. The floor of 1e-6 keeps omega finite
// for zero or negative input, and a negative damping becomes 0, so the spring never gains energy.
Spring::Spring(double responseS, double dampingFraction)
    : omega_(2.0 * std::numbers::pi / std::max(responseS, 1e-6)),
      zeta_(std::max(dampingFraction, 0.0)) {}

SpringState Spring::step(const SpringState& from, double target, double dtS) const {
    if (dtS <= 0.0) {
        return from;
    }
    const double d0 = from.value - target;
    const double v0 = from.velocity;
    const double t = dtS;
    double d = 0.0;
    double v = 0.0;
    // Fractions within 1e-9 of 1 take the critical branch, where wd would be near zero and the
    // divisions by it would blow up.
    if (zeta_ < 1.0 - 1e-9) {
        const double wd = omega_ * std::sqrt(1.0 - zeta_ * zeta_);
        const double decay = std::exp(-zeta_ * omega_ * t);
        const double c = std::cos(wd * t);
        const double s = std::sin(wd * t);
        d = decay * (d0 * c + (v0 + zeta_ * omega_ * d0) / wd * s);
        v = decay * (v0 * c - (zeta_ * omega_ * v0 + omega_ * omega_ * d0) / wd * s);
    } else if (zeta_ <= 1.0 + 1e-9) {
        const double decay = std::exp(-omega_ * t);
        d = (d0 + (v0 + omega_ * d0) * t) * decay;
        v = (v0 - omega_ * (v0 + omega_ * d0) * t) * decay;
    } else {
        // Two real, negative roots. a and b are fitted so that d(0) = d0 and d'(0) = v0.
        const double root = omega_ * std::sqrt(zeta_ * zeta_ - 1.0);
        const double r1 = -zeta_ * omega_ + root;
        const double r2 = -zeta_ * omega_ - root;
        const double a = (v0 - r2 * d0) / (r1 - r2);
        const double b = d0 - a;
        d = a * std::exp(r1 * t) + b * std::exp(r2 * t);
        v = a * r1 * std::exp(r1 * t) + b * r2 * std::exp(r2 * t);
    }
    return {target + d, v};
}

bool Spring::isSettled(const SpringState& state, double target) {
    // Both limits must hold, so a spring passing the target at speed is not settled.
    return std::abs(state.value - target) < kRestDistance && std::abs(state.velocity) < kRestSpeed;
}

}  // namespace lumivid
