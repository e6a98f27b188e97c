#pragma once

#include <optional>
#include <vector>

namespace lumivid {

// The pauses of one recording, in host-clock seconds, and the mapping of a host moment onto
// recording time with the paused stretches taken out. The controller, the capture engine and
// the pointer log each keep a copy fed the same moments, so the movie, the events and the
// elapsed clock agree on the removed time.
class PauseClock {
public:
    struct Gap {
        double start = 0;
        std::optional<double> end;  // absent while the pause runs

        bool operator==(const Gap&) const = default;
    };

    const std::vector<Gap>& gaps() const { return gaps_; }
    bool isPaused() const;

    // A second pause while paused keeps the first pause's time.
    void pause(double t);
    // Closes the running pause; a time before its start gives a gap of no length.
    void resume(double t);

    // Half-open: a gap holds its start, not its end.
    bool isInPause(double t) const;
    double paused(double before) const;
    // None inside a pause; outside, t less the time paused before it.
    std::optional<double> shifted(double t) const;

    bool operator==(const PauseClock&) const = default;

private:
    std::vector<Gap> gaps_;
};

}  // namespace lumivid
