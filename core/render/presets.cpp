/*
 * Fourteen gradients, each a name with two hex colour strings, and eight hex solid colours, kept
 * in function-local constexpr tables so that every call returns a reference to the same static
 * data.
 */
#include "core/render/presets.h"

namespace lumivid {

const std::array<GradientPreset, 14>& Presets::gradients() {
    // The size in the type must match the entries listed: a shorter list leaves the last entries
    // value-initialised instead of failing to compile.
    static constexpr std::array<GradientPreset, 14> table{{
        {"Aurora", "#6A11CB", "#2575FC"},
        {"Ember", "#FF9A3C", "#D93A62"},
        {"Harbor", "#2BC0E4", "#1C4E9C"},
        {"Plum", "#8E54E9", "#3A1C71"},
        {"Fern", "#9BE15D", "#1F8A70"},
        {"Graphite", "#4B5563", "#111827"},
        {"Apricot", "#FFE1B3", "#F58E7E"},
        {"Midnight", "#1E3C72", "#0B1026"},
        {"Mist", "#EEF2F7", "#C9D6E8"},
        {"Lagoon", "#43E2C6", "#2F6FDB"},
        {"Sunset", "#FFD166", "#EF476F"},
        {"Dusk", "#2A1B4D", "#E2725B"},
        {"Studio", "#3A3A44", "#16161C"},
        {"Aurora Night", "#0F2027", "#2C5364"},
    }};
    return table;
}

const std::array<std::string_view, 8>& Presets::solids() {
    static constexpr std::array<std::string_view, 8> table{
        "#16161C", "#FFFFFF", "#F3EFE8", "#0E2A47", "#1F3B2D", "#3B1F2B", "#FF8A3D", "#5B5BD6",
    };
    // A reference to the static table stays valid for the whole program, so callers may keep it.
    return table;
}

}  // namespace lumivid
