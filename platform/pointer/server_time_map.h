#pragma once

#include <cstdint>
#include <optional>

namespace lumivid {

// Turns the X server's event times (milliseconds on the server's clock, wrapping at 2^32)
// into host-clock seconds. An event reaches us some time after the server stamped it, after
// however long the thread that reads it was busy; the smallest gap seen between the two clocks
// is the one with the least of that delay in it, so it is the one used. It may grow slowly,
// in case the server's clock runs a little slower than ours.
class ServerTimeMap {
public:
    // The host time of an event stamped `serverMs` that was read at `receivedHost`; never
    // later than `receivedHost`.
    double toHost(uint32_t serverMs, double receivedHost);
    void reset();

private:
    double serverSeconds(uint32_t serverMs);

    std::optional<double> offset_;     // host time minus server time, in seconds
    double offsetAt_ = 0.0;            // host time the offset was last lowered or aged
    std::optional<int64_t> latestMs_;  // the latest server time seen, laps counted
};

}  // namespace lumivid
