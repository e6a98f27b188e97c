/*
 * Tests that InputEventDecoder turns raw kernel input_event bytes into left and right button
 * presses stamped with host-clock time. Byte streams built with the record helpers go to one
 * decoder, either whole or in pieces that split records anywhere, and the presses gathered from
 * every feed are compared with the expected list. Further tests check the kernel-to-host time
 * conversion, and check that reset() drops a partial record, an unclosed report or an overrun
 * before the next stream arrives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "input_event_records.h"
#include "platform/common/host_clock.h"
#include "platform/pointer/input_event_decoder.h"

namespace lumivid {
namespace {

using test::dropped;
using test::inputEventBytes;
using test::kernelTime;
using test::key;
using test::moved;
using test::report;

// A named byte stream and the presses, in order, that the decoder must give for it.
struct RecordedStream {
    std::string name;
    std::vector<std::byte> bytes;
    std::vector<ButtonPress> presses;
};

// Removes the last `dropped` bytes so the stream ends inside a record. `dropped` must not exceed
// the size, because the subtraction is unsigned.
std::vector<std::byte> cutShort(std::vector<std::byte> bytes, std::size_t dropped) {
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

// The expected presses follow these rules. A press is value 1 on BTN_LEFT or BTN_RIGHT, stamped
// with the key event's time and given only once a SYN_REPORT closes its report. Releases (0),
// repeats (2), other buttons and keys give none. A SYN_DROPPED discards its report through the
// next SYN_REPORT.
std::vector<RecordedStream> recordedStreams() {
    using enum PointerButton;
    return {
        {"left press", inputEventBytes({key(BTN_LEFT, 1, 100, 250'000), report(100, 250'000)}),
         {{kernelTime(100, 250'000), left}}},
        {"right press among moves",
         inputEventBytes({moved(REL_X, 3, 7, 10), key(BTN_RIGHT, 1, 7, 10), report(7, 10)}),
         {{kernelTime(7, 10), right}}},
        {"middle button, side button, a key and a key's repeat make none",
         inputEventBytes({key(BTN_MIDDLE, 1, 1, 0), report(1, 0), key(BTN_SIDE, 1, 2, 0), report(2, 0),
                          key(KEY_A, 1, 3, 0), report(3, 0), key(BTN_LEFT, 2, 4, 0), report(4, 0)}),
         {}},
        {"release makes none", inputEventBytes({key(BTN_LEFT, 0, 5, 0), report(5, 0)}), {}},
        {"press and release in one report",
         inputEventBytes({key(BTN_LEFT, 1, 9, 500), key(BTN_LEFT, 0, 9, 500), report(9, 500)}),
         {{kernelTime(9, 500), left}}},
        {"two presses in order",
         inputEventBytes({key(BTN_LEFT, 1, 20, 0), report(20, 0), key(BTN_LEFT, 0, 20, 90'000),
                          report(20, 90'000), key(BTN_RIGHT, 1, 21, 999'999), report(21, 999'999)}),
         {{kernelTime(20, 0), left}, {kernelTime(21, 999'999), right}}},
        {"stream cut in the middle of a record",
         cutShort(inputEventBytes({key(BTN_LEFT, 1, 30, 0), report(30, 0), key(BTN_RIGHT, 1, 31, 0)}), 5),
         {{kernelTime(30, 0), left}}},
        {"report never closed", inputEventBytes({key(BTN_RIGHT, 1, 40, 0)}), {}},
        {"report the kernel overran, then a whole one",
         inputEventBytes({key(BTN_LEFT, 1, 50, 0), dropped(50, 0), key(BTN_RIGHT, 1, 50, 10), report(50, 20),
                          key(BTN_RIGHT, 1, 51, 0), report(51, 0)}),
         {{kernelTime(51, 0), right}}},
    };
}

// The presses of `bytes` handed to one decoder in pieces of `piece` bytes (0: all at once).
std::vector<ButtonPress> decodeInPieces(const std::vector<std::byte>& bytes, std::size_t piece) {
    // One decoder for every piece, so a record or report left open by one feed carries into the
    // next.
    InputEventDecoder decoder;
    std::vector<ButtonPress> presses;
    // A piece of 0 becomes a single step of the whole size. An empty stream never enters the loop.
    const std::size_t step = piece == 0 ? bytes.size() : piece;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        // The last piece may be shorter: 10 bytes in steps of 7 give pieces of 7 and 3.
        const std::size_t size = std::min(step, bytes.size() - at);
        const std::vector<ButtonPress> got = decoder.feed(std::span(bytes.data() + at, size));
        presses.insert(presses.end(), got.begin(), got.end());
    }
    return presses;
}

TEST(InputEventDecoderTest, RecordedStreamsGiveTheirPresses) {
    // Whole, and as reads that cut records anywhere (a pipe hands over what it has).
    for (const RecordedStream& stream : recordedStreams()) {
        // A piece of 1 splits every field, 7 falls across record boundaries, and
        // sizeof(input_event) + 5 gives a whole record plus part of the next.
        for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}, sizeof(input_event) + 5}) {
            SCOPED_TRACE(stream.name + ", read " + std::to_string(piece) + " bytes at a time");
            EXPECT_EQ(decodeInPieces(stream.bytes, piece), stream.presses);
        }
    }
}

TEST(InputEventDecoderTest, KernelTimeIsHostClockSeconds) {
    const std::vector<ButtonPress> presses =
        decodeInPieces(inputEventBytes({key(BTN_LEFT, 1, 12345, 678'901), report(12345, 678'901)}), 0);
    ASSERT_EQ(presses.size(), 1u);
    // 12345 s and 678901 µs read as 12345.678901 host seconds. The tolerance allows for double
    // rounding near that size.
    EXPECT_NEAR(presses[0].hostTime, 12345.678901, 1e-9);
}

TEST(InputEventDecoderTest, ResetForgetsWhatTheStreamLeftOpen) {
    struct Case {
        std::string name;
        std::vector<std::byte> leftOpen;
    };
    const std::vector<Case> cases{
        {"half a record", cutShort(inputEventBytes({key(BTN_LEFT, 1, 1, 0)}), 9)},
        {"a report without its end", inputEventBytes({key(BTN_LEFT, 1, 1, 0)})},
        {"an overrun", inputEventBytes({dropped(1, 0)})},
    };
    const std::vector<std::byte> next = inputEventBytes({key(BTN_RIGHT, 1, 2, 0), report(2, 0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputEventDecoder decoder;
        // Nothing left open here may produce a press yet.
        EXPECT_TRUE(decoder.feed(c.leftOpen).empty());
        decoder.reset();
        // After reset only the right press may appear: no left press from the open report, and no
        // record shifted by leftover bytes.
        EXPECT_EQ(decoder.feed(next), (std::vector<ButtonPress>{{kernelTime(2, 0), PointerButton::right}}));
    }
}

}  // namespace
}  // namespace lumivid
