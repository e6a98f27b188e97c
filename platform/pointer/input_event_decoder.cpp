#include "platform/pointer/input_event_decoder.h"

#include <cstring>

#include <linux/input.h>

#include "platform/common/host_clock.h"

namespace lumivid {

std::optional<ButtonPress> buttonPressFrom(uint16_t code, int32_t value, uint64_t monotonicMicroseconds) {
    if (value != 1) return std::nullopt;
    if (code != BTN_LEFT && code != BTN_RIGHT) return std::nullopt;
    timespec monotonic{};
    monotonic.tv_sec = static_cast<time_t>(monotonicMicroseconds / 1'000'000);
    monotonic.tv_nsec = static_cast<long>((monotonicMicroseconds % 1'000'000) * 1'000);
    return ButtonPress{hostTimeFrom(monotonic), code == BTN_LEFT ? PointerButton::left : PointerButton::right};
}

std::vector<ButtonPress> InputEventDecoder::feed(std::span<const std::byte> bytes) {
    constexpr std::size_t kRecord = sizeof(input_event);
    closed_.clear();
    if (!partial_.empty()) {
        const std::size_t wanted = std::min(kRecord - partial_.size(), bytes.size());
        partial_.insert(partial_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(wanted));
        bytes = bytes.subspan(wanted);
        if (partial_.size() < kRecord) return {};
        take(partial_.data());
        partial_.clear();
    }
    while (bytes.size() >= kRecord) {
        take(bytes.data());
        bytes = bytes.subspan(kRecord);
    }
    partial_.assign(bytes.begin(), bytes.end());
    return std::move(closed_);
}

void InputEventDecoder::reset() {
    partial_.clear();
    report_.clear();
    dropping_ = false;
}

void InputEventDecoder::take(const std::byte* record) {
    // Copied out: a byte buffer promises no alignment for the record's fields.
    input_event event{};
    std::memcpy(&event, record, sizeof event);
    if (event.type == EV_SYN) {
        if (event.code == SYN_DROPPED) {
            report_.clear();
            dropping_ = true;
        } else if (event.code == SYN_REPORT) {
            if (!dropping_) closed_.insert(closed_.end(), report_.begin(), report_.end());
            report_.clear();
            dropping_ = false;
        }
        return;
    }
    if (event.type != EV_KEY || dropping_) return;
    const uint64_t microseconds = static_cast<uint64_t>(event.input_event_sec) * 1'000'000 +
                                  static_cast<uint64_t>(event.input_event_usec);
    if (const std::optional<ButtonPress> press = buttonPressFrom(event.code, event.value, microseconds))
        report_.push_back(*press);
}

}  // namespace lumivid
