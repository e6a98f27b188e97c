#include "platform/screen_cast/stream_time_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumivid {
namespace {

struct StampedBuffer {
    int64_t streamNs;
    double received;  // host seconds
    double expected;  // host seconds
};

struct StampCase {
    const char* name;
    std::vector<StampedBuffer> buffers;
};

class StreamStamps : public ::testing::TestWithParam<StampCase> {};

TEST_P(StreamStamps, BecomeHostTimes) {
    StreamTimeMap map;
    for (const StampedBuffer& buffer : GetParam().buffers) {
        EXPECT_NEAR(map.toHost(buffer.streamNs, buffer.received), buffer.expected, 1e-4)
            << GetParam().name << " at " << buffer.streamNs;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamStamps,
    ::testing::Values(
        // A compositor's stamp on the monotonic clock keeps the moment it was made, however long
        // the buffer took to reach us.
        StampCase{"monotonic", {{5'000'000'000, 5.004, 5.000}, {5'016'000'000, 5.050, 5.016}}},
        // Two threads' readings of one clock may cross by a little: never after our reading.
        StampCase{"just ahead", {{5'002'000'000, 5.000, 5.000}}},
        // A producer's own clock from zero: the first buffer has only itself to go by; a later
        // one read promptly shows the first carried 30 ms of delay.
        StampCase{"own clock",
                  {{100'000'000, 1000.130, 1000.130}, {200'000'000, 1000.200, 1000.200},
                   {300'000'000, 1000.350, 1000.300}}},
        // Once a stream is found on a clock of its own, a stamp that happens to lie near now is
        // not taken for a monotonic one.
        StampCase{"own clock stays",
                  {{2'000'000'000, 1000.000, 1000.000}, {999'000'000'000, 1000.010, 1000.010}}},
        // Far older than any delivery: not the monotonic clock.
        StampCase{"stale", {{1'000'000'000, 10.0, 10.0}, {1'100'000'000, 10.1, 10.1}}}),
    [](const ::testing::TestParamInfo<StampCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
}  // namespace lumivid
