#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace lumivid {

// The kind of file a render writes: H.264 and AAC in MPEG-4, or a looping animated GIF.
enum class ExportFormat { mp4, gif };

// "MP4", "GIF": the stored and shown name of a format, also its identity.
std::string_view rawValue(ExportFormat format);
// Exactly "MP4" or "GIF", letter case included; none for any other text.
std::optional<ExportFormat> exportFormatFromRaw(std::string_view text);
// Every format in the order lists show them.
inline constexpr std::array<ExportFormat, 2> kAllExportFormats{ExportFormat::mp4, ExportFormat::gif};

}  // namespace lumivid
