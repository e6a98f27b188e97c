#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

namespace lumivid::test {

// A base EDID block with a sound header and checksum, a detailed timing in its first
// descriptor slot, a serial-number descriptor in the second and, when given, `text` as the
// monitor-name descriptor in slot `nameSlot`.
inline std::vector<uint8_t> edid(std::optional<std::string> text, int nameSlot = 3) {
    std::vector<uint8_t> block(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), block.begin());
    block[8] = 0x10;  // manufacturer "DEL"
    block[9] = 0xAC;
    block[18] = 1;  // version 1.4
    block[19] = 4;
    block[54] = 0x4D;  // a timing: a non-zero pixel clock
    block[55] = 0xD0;
    const auto descriptor = [&](int slot, uint8_t tag, const std::string& bytes) {
        const std::size_t at = 54 + 18 * std::size_t(slot);
        block[at + 3] = tag;
        for (std::size_t i = 0; i < 13; ++i) block[at + 5 + i] = i < bytes.size() ? uint8_t(bytes[i]) : 0x20;
    };
    descriptor(1, 0xFF, "ABC123\n");
    if (text) descriptor(nameSlot, 0xFC, *text);
    block[127] = uint8_t(256 - std::accumulate(block.begin(), block.end() - 1, 0u) % 256);
    return block;
}

}  // namespace lumivid::test
