#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/export/export_options.h"

namespace lumivid {

// The five recipes the Render sheet offers, in the order its cards show them. Each turns into
// the engine's options; only the MP4 one takes its size and rate from the user, the GIF one its
// width, the others are fixed.
enum class RenderPreset { master, gif, square, vertical, youtube };

inline constexpr std::array<RenderPreset, 5> kAllRenderPresets{
    RenderPreset::master, RenderPreset::gif, RenderPreset::square, RenderPreset::vertical, RenderPreset::youtube};

// "master", "gif", "square", "vertical", "youtube": the stored form and the identity.
std::string_view rawValue(RenderPreset preset);
// Exactly one of the raw values, letter case included; none for any other text.
std::optional<RenderPreset> renderPresetFromRaw(std::string_view text);
// What a stored text means: a text that names no preset is rendered as the MP4 preset (the
// stored text itself is left as it is).
RenderPreset chosenPreset(std::string_view storedText);

// Added to the reel's name for the default file name: " (square)", " (vertical)",
// " (YouTube)"; empty for the MP4 and the GIF.
std::string_view fileNameSuffix(RenderPreset preset);

// The reel's name followed by the preset's suffix.
std::string defaultBaseName(const std::string& reelName, RenderPreset preset);

// The options a preset renders with; the stored choices are used as they are.
ExportOptions presetOptions(RenderPreset preset, int shortSide, int fps, int gifWidth);

// A GIF's frame rate for its width: the larger GIFs get the smoother rate.
int gifFrameRate(int gifWidth);

}  // namespace lumivid
