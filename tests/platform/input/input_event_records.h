#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <unistd.h>

#include "platform/common/host_clock.h"
#include "platform/common/unique_fd.h"

namespace lumivid::test {

// One kernel input event as a device writes it: seconds and microseconds on the device's clock.
struct InputRecord {
    uint16_t type = 0;
    uint16_t code = 0;
    int32_t value = 0;
    int64_t seconds = 0;
    int64_t microseconds = 0;
};

// The records as the bytes read from /dev/input/event*.
inline std::vector<std::byte> inputEventBytes(std::initializer_list<InputRecord> records) {
    std::vector<std::byte> bytes;
    for (const InputRecord& r : records) {
        input_event event{};
        event.input_event_sec = r.seconds;
        event.input_event_usec = r.microseconds;
        event.type = r.type;
        event.code = r.code;
        event.value = r.value;
        const auto* raw = reinterpret_cast<const std::byte*>(&event);
        bytes.insert(bytes.end(), raw, raw + sizeof event);
    }
    return bytes;
}

// A kernel time as the host clock reads it.
inline double kernelTime(int64_t seconds, int64_t microseconds) {
    return hostTimeFrom(timespec{static_cast<time_t>(seconds), static_cast<long>(microseconds * 1000)});
}

// A kernel time for a host-clock moment, as a device on CLOCK_MONOTONIC stamps it.
inline InputRecord keyAt(uint16_t code, int32_t value, double hostSeconds) {
    const timespec at = timespecFromHostTime(hostSeconds);
    return {EV_KEY, code, value, at.tv_sec, at.tv_nsec / 1000};
}
inline InputRecord reportAt(double hostSeconds) {
    const timespec at = timespecFromHostTime(hostSeconds);
    return {EV_SYN, SYN_REPORT, 0, at.tv_sec, at.tv_nsec / 1000};
}

inline InputRecord key(uint16_t code, int32_t value, int64_t seconds, int64_t microseconds) {
    return {EV_KEY, code, value, seconds, microseconds};
}
inline InputRecord report(int64_t seconds, int64_t microseconds) {
    return {EV_SYN, SYN_REPORT, 0, seconds, microseconds};
}
inline InputRecord dropped(int64_t seconds, int64_t microseconds) {
    return {EV_SYN, SYN_DROPPED, 0, seconds, microseconds};
}
inline InputRecord moved(uint16_t axis, int32_t by, int64_t seconds, int64_t microseconds) {
    return {EV_REL, axis, by, seconds, microseconds};
}

// A pipe the reader reads records from, written by the test as a device would.
struct InputPipe {
    InputPipe() {
        std::array<int, 2> ends{};
        if (::pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        read.reset(ends[0]);
        write.reset(ends[1]);
    }
    void send(const std::vector<std::byte>& bytes) const {
        ASSERT_EQ(::write(write.get(), bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    UniqueFd read;
    UniqueFd write;
};

}  // namespace lumivid::test
