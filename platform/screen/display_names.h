#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumivid {

// The monitor's own name from its EDID (the "monitor name" display descriptor, such as
// "DELL U2720Q"); none when the blob is too short, damaged (wrong header or checksum) or
// names nothing readable.
std::optional<std::string> edidMonitorName(std::span<const uint8_t> edid);

// Whether a connector (a RandR output's name) is a laptop's or tablet's own panel: eDP, LVDS
// and DSI connectors, whatever the driver's spelling ("eDP-1", "eDP1", "LVDS-0", "DSI-1").
bool isBuiltInConnector(std::string_view connector);

}  // namespace lumivid
