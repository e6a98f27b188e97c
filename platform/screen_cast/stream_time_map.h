#pragma once

#include <cstdint>
#include <optional>

namespace lumivid {

// Turns the time PipeWire puts on a stream's buffer (nanoseconds) into host-clock seconds.
//
// PipeWire's graph clock, the times it reports (pw_time.now) and the presentation times the
// desktops stamp into a buffer's header (GNOME, KDE and the wlroots portal alike) all count
// CLOCK_MONOTONIC nanoseconds: the clock hostTimeNow() reads. Such a stamp, read a little while
// after it was made, is taken as it is, so a frame keeps the moment the compositor showed it
// rather than the later moment our thread got to it. A producer that stamps on a clock of its
// own (a counter from its start, say) gives times that lie nowhere near now; from the first
// such stamp on, the stream is mapped as the X server's times are: by the smallest gap seen
// between a stamp and its reading, which has the least of the delivery's delay in it.
class StreamTimeMap {
public:
    // The host time of a buffer stamped `streamNs` and read at `receivedHost`; never later than
    // `receivedHost`.
    double toHost(int64_t streamNs, double receivedHost);

private:
    bool ownClock_ = false;
    std::optional<double> offset_;  // host time minus stream time, in seconds
    double offsetAt_ = 0.0;         // host time the offset was last lowered or aged
};

}  // namespace lumivid
