#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/choices.h"
#include "core/model/project_settings.h"

namespace lumivid {

// A named preset for the frame around the recording. Looks are never stored in a reel: which
// Look a reel "has" is worked out again from its settings (`current`) whenever it is needed.
struct Look {
    std::string name;   // display name and identity
    std::string blurb;  // one-line description for the Look tile's help text
    BackgroundKind background = BackgroundKind::gradient;
    int gradientIndex = 0;             // read only for a gradient backdrop
    std::string solidHex = "#16161C";  // read only for a solid backdrop
    double padding = 0.0;
    double cornerRadius = 0.0;
    double shadow = 0.0;
    bool keepsBackdrop = false;  // the Look leaves the reel's backdrop alone

    bool operator==(const Look&) const = default;

    const std::string& id() const { return name; }

    // The eight built-in Looks in tile order, which is also the order `current` searches.
    // Built once on first use; safe to read from any thread.
    static const std::array<Look, 8>& all();
    // The first built-in Look whose name equals `name` exactly (case-sensitive), or none.
    static std::optional<Look> named(std::string_view name);
    // The first built-in Look that the settings show, or none when the user has tuned the
    // frame away from every Look.
    static std::optional<Look> current(const ProjectSettings& settings);

    void apply(ProjectSettings& settings) const;
    ProjectSettings applied(ProjectSettings settings) const;
    bool matches(const ProjectSettings& settings) const;
};

}  // namespace lumivid
