#include "platform/pointer/server_time_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivid {
namespace {

struct Event {
    uint32_t serverMs;
    double received;  // host seconds
    double expected;  // host seconds
};

struct MapCase {
    const char* name;
    std::vector<Event> events;
};

class ServerTimes : public ::testing::TestWithParam<MapCase> {};

// The server's clock here runs 1000 s behind the host's; each event is read some delay after
// the server stamped it.
TEST_P(ServerTimes, AreTheHostTimesOfTheLeastDelayedEvent) {
    ServerTimeMap map;
    for (const Event& event : GetParam().events) {
        EXPECT_NEAR(map.toHost(event.serverMs, event.received), event.expected, 1e-4)
            << GetParam().name << " at " << event.serverMs;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerTimes,
    ::testing::Values(
        // The first event has only itself to go by.
        MapCase{"first", {{5000, 1005.030, 1005.030}}},
        // A later event read promptly shows the earlier one carried 30 ms of delay: from then
        // on times come out of the better estimate, however late they are read.
        MapCase{"busy thread", {{5000, 1005.030, 1005.030}, {6000, 1006.002, 1006.002}, {7000, 1007.150, 1007.0021}}},
        // Out of order by a little: stays before the later event.
        MapCase{"out of order", {{6000, 1006.001, 1006.001}, {5990, 1006.005, 1005.991}}},
        // The counter wraps: the time carries on across it.
        MapCase{"wrap", {{4294967000u, 5294967.001, 5294967.001}, {200, 5294967.497, 5294967.497}}},
        // An event from just before a wrap read just after one.
        MapCase{"before the wrap", {{100, 5294967.397, 5294967.397}, {4294967200u, 5294967.300, 5294967.201}}},
        // The best offset may drift up slowly, never jump to a slow read.
        MapCase{"slow drift",
                {{1000, 1001.000, 1001.000}, {1001000, 2001.050, 2001.050}, {1001100, 2001.190, 2001.150}}}),
    [](const ::testing::TestParamInfo<MapCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

TEST(ServerTimeMapTest, ResetForgetsTheOffset) {
    ServerTimeMap map;
    EXPECT_NEAR(map.toHost(1000, 11.0), 11.0, 1e-9);
    map.reset();
    EXPECT_NEAR(map.toHost(1000, 51.0), 51.0, 1e-9);
}

}  // namespace
}  // namespace lumivid
