#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/pointer/pointer_source.h"

namespace lumivid {

// A left or right button going down on a kernel input device. The device knows nothing of the
// screen, so there is no position: whoever follows the pointer (the screen stream's cursor)
// places it.
struct ButtonPress {
    double hostTime = 0.0;
    PointerButton button = PointerButton::left;

    bool operator==(const ButtonPress&) const = default;
};

// What counts as a press, for libinput's events and raw ones alike: BTN_LEFT or BTN_RIGHT with
// the value 1. A release is 0 and a held key's repeat 2; the middle and side buttons make no
// zoom. `monotonicMicroseconds` is the event's own time on CLOCK_MONOTONIC.
std::optional<ButtonPress> buttonPressFrom(uint16_t code, int32_t value, uint64_t monotonicMicroseconds);

// The kernel's `struct input_event` records, as read from /dev/input/event* or recorded from
// it, turned into presses without any device: the press logic is the same whether the bytes
// come from a device, a pipe or a test's buffer.
//
// A record may arrive split between two reads; the decoder keeps the piece. The kernel groups
// events into reports closed by SYN_REPORT, and a report is whole or not at all: presses come
// out when their report closes, and a report the kernel marked as overrun (SYN_DROPPED) gives
// none, since the buffer it lost may have held its release or its other half. The stream's
// times are taken as CLOCK_MONOTONIC, the clock libinput sets on every device it opens
// (EVIOCSCLOCKID); a raw device left on its default clock gives CLOCK_REALTIME instead.
class InputEventDecoder {
public:
    // The presses of every report the bytes close, in the stream's order.
    std::vector<ButtonPress> feed(std::span<const std::byte> bytes);
    // The stream ended or was replaced: a record or report cut short is forgotten.
    void reset();

private:
    void take(const std::byte* record);

    std::vector<std::byte> partial_;    // the start of a record the last read cut
    std::vector<ButtonPress> report_;   // the presses of the report still open
    std::vector<ButtonPress> closed_;   // presses of reports closed during this feed
    bool dropping_ = false;             // after SYN_DROPPED, until the next SYN_REPORT
};

}  // namespace lumivid
