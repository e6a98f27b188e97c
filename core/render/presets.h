#pragma once

#include <array>
#include <string_view>

namespace lumivid {

// One backdrop gradient: from `a` at the canvas's top-left corner to `b` at its bottom-right.
struct GradientPreset {
    std::string_view name;
    std::string_view a;  // colour text
    std::string_view b;  // colour text
};

// The engine's fixed colour tables. Constant data, safe to read from any thread. Neither table
// checks indices: callers clamp an index taken from settings first.
struct Presets {
    // Addressed by ProjectSettings::gradientIndex and by the Looks.
    static const std::array<GradientPreset, 14>& gradients();
    // Solid backdrop colours; the first is the default ProjectSettings::solidHex.
    static const std::array<std::string_view, 8>& solids();
};

}  // namespace lumivid
