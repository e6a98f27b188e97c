#pragma once

namespace lumivid {

struct SpringState {
    double value = 0.0;
    double velocity = 0.0;  // per second
};

// A damped spring of unit mass, described as designers tune it: the response is the period of
// the undamped swing, the damping fraction the share of critical damping. That is a stiffness
// of (2π / response)² and a damping of 4π × fraction / response.
class Spring {
public:
    Spring(double responseS, double dampingFraction);

    // The state `dtS` seconds later, pulled toward `target`. Solved in closed form, so the
    // path does not depend on how often it is sampled.
    SpringState step(const SpringState& from, double target, double dtS) const;

    // Close enough to rest that one more frame would not show.
    static bool isSettled(const SpringState& state, double target);

private:
    double omega_ = 0.0;  // undamped angular frequency
    double zeta_ = 0.0;   // damping fraction
};

}  // namespace lumivid
