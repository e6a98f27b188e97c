/*
 * Maps each export format to its stored name and back. The reverse lookup compares exactly against
 * every entry of kAllExportFormats, so it accepts only names that rawValue produces.
 */
#include "core/export/export_format.h"

namespace lumivid {

std::string_view rawValue(ExportFormat format) {
    switch (format) {
        case ExportFormat::gif: return "GIF";
        case ExportFormat::mp4: break;
    }
    return "MP4";
}

std::optional<ExportFormat> exportFormatFromRaw(std::string_view text) {
    for (const ExportFormat format : kAllExportFormats) {
        if (rawValue(format) == text) return format;
    }
    return std::nullopt;
}

}  // namespace lumivid
