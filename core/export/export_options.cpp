/*
 * Derives the shown label, the frame rate and the canvas size of a render. The GIF fields decide
 * them when the format is GIF, and the MP4 fields otherwise.
 */
#include "core/export/export_options.h"

namespace lumivid {

namespace {

constexpr const char* kSeparator = " \u00B7 ";
constexpr int k4KShortSide = 2160;

}  // namespace

std::string ExportOptions::label() const {
    if (format == ExportFormat::gif) {
        return std::to_string(gifWidth) + " px" + kSeparator + std::to_string(gifFPS) + " fps";
    }
    // Only a short side of exactly 2160 shows as "4K"; 1080 shows as "1080p".
    const std::string size = shortSide == k4KShortSide ? "4K" : std::to_string(shortSide) + "p";
    return size + kSeparator + std::to_string(fps) + " fps";
}

int ExportOptions::frameRate() const { return format == ExportFormat::gif ? gifFPS : fps; }

QSize ExportOptions::outputSize(const ProjectSettings& settings, QSizeF source) const {
    // The render's own aspect wins over the reel's.
    const AspectRatio shape = aspect.value_or(settings.aspect);
    if (format == ExportFormat::gif) {
        // For a GIF, gifWidth fixes the longer side; for an MP4, shortSide fixes the shorter one.
        return FrameRenderer::outputSize(shape, source, LongSide{static_cast<double>(gifWidth)});
    }
    return FrameRenderer::outputSize(shape, source, ShortSide{static_cast<double>(shortSide)});
}

}  // namespace lumivid
