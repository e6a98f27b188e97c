#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/error.h"
#include "core/common/json_text.h"
#include "core/model/choices.h"
#include "core/model/segments.h"

namespace lumivid {

// Everything the user edits for one reel. A plain value, replaced whole on every edit.
struct ProjectSettings {
    BackgroundKind background = BackgroundKind::gradient;
    int gradientIndex = 0;
    std::string solidHex = "#16161C";
    double wallpaperBlur = 40.0;
    double padding = 0.075;
    double cornerRadius = 20.0;
    double shadow = 0.65;
    AspectRatio aspect = AspectRatio::wide;
    bool showCursor = true;
    double cursorSize = 1.4;
    double cursorSmoothing = 0.6;
    bool clickRipple = true;
    std::vector<ZoomSegment> zooms;
    bool followCursor = true;
    double trimStart = 0.0;
    std::optional<double> trimEnd;
    std::vector<CutSegment> cuts;
    std::vector<SpeedSegment> speeds;
    std::vector<double> splits;
    bool showCamera = true;
    CamCorner camCorner = CamCorner::bottomRight;
    CamShape camShape = CamShape::circle;
    double camSize = 0.24;
    // Keys of the stored settings this version does not know (compact JSON of an object, or
    // empty), written back unchanged on saving so a newer version's settings survive.
    std::string unknownKeys;

    bool operator==(const ProjectSettings&) const = default;

    // Same timeline: trims, cuts and speeds equal (segments with their identifiers). When true,
    // only the look changed and the reel's composition can stay.
    bool sameStructure(const ProjectSettings& other) const;

    // Lenient: every missing or unreadable key takes its default, and an unreadable element of
    // a list is skipped while the rest of the list is kept. Unknown keys are kept for saving.
    // Fails only when `json` is not an object.
    static Result<ProjectSettings> fromJson(const nlohmann::json& json);
    // Where the segment lists (zooms, cuts, speeds) go: into the tree, or left there as empty
    // lists for segmentListSplices to write straight as text. A large project's lists cost
    // more as a tree of values than the whole writing of the file.
    enum class SegmentLists { inTree, spliced };
    // Fails on a number that is not finite.
    Result<nlohmann::json> toJson(SegmentLists lists = SegmentLists::inTree) const;
    // The writers of the lists that `tree`, made by toJson(SegmentLists::spliced), left empty:
    // with them a JsonTextWriter writes the same text as for toJson(). They read this value,
    // which must outlive them.
    JsonTextWriter::Splices segmentListSplices(const nlohmann::json& tree) const;
};

}  // namespace lumivid
