/*
 * Maps each render preset to its stored text, its file name suffix and the engine options it
 * renders with. renderPresetFromRaw searches kAllRenderPresets through rawValue, so a preset must
 * have both a raw value and a place in that array to be found. chosenPreset falls back to the MP4
 * preset for any text that matches none. presetOptions starts every preset from the same fixed
 * defaults, then overrides only what that preset changes.
 */
#include "app/render_sheet/render_preset.h"

namespace lumivid {

namespace {

// The fixed presets render at a 1080-pixel short side; only their rate and canvas differ.
constexpr int kFixedShortSide = 1080;
// Widths above this loop at the smoother rate.
constexpr int kSmoothGifFromWidth = 700;

}  // namespace

std::string_view rawValue(RenderPreset preset) {
    switch (preset) {
        case RenderPreset::gif: return "gif";
        case RenderPreset::square: return "square";
        case RenderPreset::vertical: return "vertical";
        case RenderPreset::youtube: return "youtube";
        // The MP4 preset breaks out to "master" after the switch, which any value not listed also
        // reaches.
        case RenderPreset::master: break;
    }
    return "master";
}

std::optional<RenderPreset> renderPresetFromRaw(std::string_view text) {
    for (const RenderPreset preset : kAllRenderPresets) {
        // An exact comparison: "GIF" or " gif" matches no preset.
        if (rawValue(preset) == text) return preset;
    }
    return std::nullopt;
}

RenderPreset chosenPreset(std::string_view storedText) {
    return renderPresetFromRaw(storedText).value_or(RenderPreset::master);
}

std::string_view fileNameSuffix(RenderPreset preset) {
    switch (preset) {
        case RenderPreset::square: return " (square)";
        case RenderPreset::vertical: return " (vertical)";
        case RenderPreset::youtube: return " (YouTube)";
        case RenderPreset::master:
        case RenderPreset::gif: break;
    }
    return "";
}

std::string defaultBaseName(const std::string& reelName, RenderPreset preset) {
    return reelName + std::string(fileNameSuffix(preset));
}

// For example, a width of 640 gives 12 fps and 800 gives 15; exactly 700 stays at 12.
int gifFrameRate(int gifWidth) { return gifWidth > kSmoothGifFromWidth ? 15 : 12; }

ExportOptions presetOptions(RenderPreset preset, int shortSide, int fps, int gifWidth) {
    // Defaults before the switch: MP4, the fixed 1080 short side, 60 fps, no forced canvas and
    // fit.
    ExportOptions options;
    options.format = ExportFormat::mp4;
    options.shortSide = kFixedShortSide;
    options.fps = 60;
    options.gifWidth = 640;
    options.gifFPS = 15;
    options.aspect = std::nullopt;
    options.fill = FillMode::fit;
    switch (preset) {
        case RenderPreset::master:
            // Only this preset takes the stored short side and rate, with the reel's own canvas.
            options.shortSide = shortSide;
            options.fps = fps;
            break;
        case RenderPreset::gif:
            options.format = ExportFormat::gif;
            options.gifWidth = gifWidth;
            options.gifFPS = gifFrameRate(gifWidth);
            break;
        case RenderPreset::square:
            options.fps = 30;
            options.aspect = AspectRatio::square;
            break;
        case RenderPreset::vertical:
            // The only preset that fills its canvas: a tall frame would leave a framed
            // landscape recording as a small strip in the middle.
            options.fps = 30;
            options.aspect = AspectRatio::tall;
            options.fill = FillMode::fill;
            break;
        // Keeps the default 60 fps on a wide canvas.
        case RenderPreset::youtube: options.aspect = AspectRatio::wide; break;
    }
    return options;
}

}  // namespace lumivid
