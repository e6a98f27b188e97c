#include "platform/screen/display_names.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <numeric>

namespace lumivid {

namespace {

constexpr std::size_t kBlockSize = 128;
constexpr std::array<uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// The base block's four 18-byte descriptors; a display descriptor starts with three zeros and
// names its kind in its fourth byte.
constexpr std::array<std::size_t, 4> kDescriptors{54, 72, 90, 108};
constexpr uint8_t kMonitorName = 0xFC;
constexpr std::size_t kTextOffset = 5;
constexpr std::size_t kTextLength = 13;

}  // namespace

std::optional<std::string> edidMonitorName(std::span<const uint8_t> edid) {
    if (edid.size() < kBlockSize) return std::nullopt;
    const std::span<const uint8_t> block = edid.first(kBlockSize);
    if (!std::equal(kHeader.begin(), kHeader.end(), block.begin())) return std::nullopt;
    // The bytes of a sound block add up to a multiple of 256.
    if (std::accumulate(block.begin(), block.end(), 0u) % 256 != 0) return std::nullopt;
    for (const std::size_t at : kDescriptors) {
        const std::span<const uint8_t> descriptor = block.subspan(at, 18);
        if (descriptor[0] != 0 || descriptor[1] != 0 || descriptor[2] != 0 || descriptor[3] != kMonitorName) continue;
        std::string name;
        for (const uint8_t byte : descriptor.subspan(kTextOffset, kTextLength)) {
            if (byte == '\n' || byte == 0) break;  // the text ends with a line feed, then spaces
            if (byte < 0x20 || byte > 0x7E) return std::nullopt;
            name.push_back(char(byte));
        }
        while (!name.empty() && name.back() == ' ') name.pop_back();
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        if (!name.empty()) return name;
    }
    return std::nullopt;
}

bool isBuiltInConnector(std::string_view connector) {
    std::string upper(connector);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const std::string_view kind : {"EDP", "LVDS", "DSI"}) {
        if (upper.starts_with(kind)) {
            const std::string_view rest = std::string_view(upper).substr(kind.size());
            // "DSI-1", "eDP1", "LVDS" itself; not a connector that only begins with the same letters.
            if (rest.empty() || rest.front() == '-' || std::isdigit(static_cast<unsigned char>(rest.front())))
                return true;
        }
    }
    return false;
}

}  // namespace lumivid
