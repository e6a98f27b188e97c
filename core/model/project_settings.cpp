#include "core/model/project_settings.h"

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"
#include "core/model/segment_coding.h"

namespace lumivid {

namespace {

using nlohmann::json;

// Replaces `field` with the decoded value of `key` when there is one; otherwise the field keeps
// the default it already holds. The reason a key is unreadable is dropped on purpose: a file
// from another version, or edited by hand, should open with whatever can be read.
template <typename T, typename Decode>
void take(const json& object, std::string_view key, T& field, Decode decode) {
    const json* member = jsonMember(object, key);
    if (!member) return;
    if (auto value = decode(*member)) field = std::move(*value);
}

// Like the segment lists: an element that is no number is skipped, the others kept.
std::optional<std::vector<double>> numberList(const json& value) {
    if (!value.is_array()) return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(value.size());
    for (const auto& element : value) {
        if (const auto number = jsonNumber(element)) numbers.push_back(*number);
    }
    return numbers;
}

}  // namespace

bool ProjectSettings::sameStructure(const ProjectSettings& other) const {
    // Exactly what the time map is built from; everything else only changes the look.
    return trimStart == other.trimStart && trimEnd == other.trimEnd && cuts == other.cuts && speeds == other.speeds;
}

Result<ProjectSettings> ProjectSettings::fromJson(const json& value) {
    if (!value.is_object()) return Error{ErrorDomain::lumivid, "The settings are not a JSON object."};

    ProjectSettings s;
    take(value, "background", s.background, choiceFromJson<BackgroundKind>);
    take(value, "gradientIndex", s.gradientIndex, jsonInt);
    take(value, "solidHex", s.solidHex, jsonString);
    take(value, "wallpaperBlur", s.wallpaperBlur, jsonNumber);
    take(value, "padding", s.padding, jsonNumber);
    take(value, "cornerRadius", s.cornerRadius, jsonNumber);
    take(value, "shadow", s.shadow, jsonNumber);
    take(value, "aspect", s.aspect, choiceFromJson<AspectRatio>);
    take(value, "showCursor", s.showCursor, jsonBool);
    take(value, "cursorSize", s.cursorSize, jsonNumber);
    take(value, "cursorSmoothing", s.cursorSmoothing, jsonNumber);
    take(value, "clickRipple", s.clickRipple, jsonBool);
    take(value, "zooms", s.zooms, segmentListFromJson<ZoomSegment>);
    take(value, "followCursor", s.followCursor, jsonBool);
    take(value, "trimStart", s.trimStart, jsonNumber);
    // Not set unless a number is there: missing, null and a string all keep the recording's end.
    s.trimEnd = memberNumber(value, "trimEnd");
    take(value, "cuts", s.cuts, segmentListFromJson<CutSegment>);
    take(value, "speeds", s.speeds, segmentListFromJson<SpeedSegment>);
    take(value, "splits", s.splits, numberList);
    take(value, "showCamera", s.showCamera, jsonBool);
    take(value, "camCorner", s.camCorner, choiceFromJson<CamCorner>);
    take(value, "camShape", s.camShape, choiceFromJson<CamShape>);
    take(value, "camSize", s.camSize, jsonNumber);
    s.unknownKeys =
        unknownMembers(value, {"background",      "gradientIndex", "solidHex", "wallpaperBlur", "padding",
                               "cornerRadius",    "shadow",        "aspect",   "showCursor",    "cursorSize",
                               "cursorSmoothing", "clickRipple",   "zooms",    "followCursor",  "trimStart",
                               "trimEnd",         "cuts",          "speeds",   "splits",        "showCamera",
                               "camCorner",       "camShape",      "camSize"});
    return s;
}

Result<json> ProjectSettings::toJson(SegmentLists lists) const {
    const bool inTree = lists == SegmentLists::inTree;
    if (!inTree && !(allSegmentNumbersFinite(zooms) && allSegmentNumbersFinite(cuts) && allSegmentNumbersFinite(speeds)))
        return Error{ErrorDomain::lumivid, "The settings hold a number that is not finite."};
    json out = json::object();
    out["background"] = choiceToJson(background);
    out["gradientIndex"] = gradientIndex;
    out["solidHex"] = solidHex;
    out["wallpaperBlur"] = wallpaperBlur;
    out["padding"] = padding;
    out["cornerRadius"] = cornerRadius;
    out["shadow"] = shadow;
    out["aspect"] = choiceToJson(aspect);
    out["showCursor"] = showCursor;
    out["cursorSize"] = cursorSize;
    out["cursorSmoothing"] = cursorSmoothing;
    out["clickRipple"] = clickRipple;
    out["zooms"] = inTree ? segmentListToJson(zooms) : json::array();
    out["followCursor"] = followCursor;
    out["trimStart"] = trimStart;
    // Left out when not set, never written as null.
    if (trimEnd) out["trimEnd"] = *trimEnd;
    out["cuts"] = inTree ? segmentListToJson(cuts) : json::array();
    out["speeds"] = inTree ? segmentListToJson(speeds) : json::array();
    out["splits"] = splits;
    out["showCamera"] = showCamera;
    out["camCorner"] = choiceToJson(camCorner);
    out["camShape"] = choiceToJson(camShape);
    out["camSize"] = camSize;
    addUnknownMembers(out, unknownKeys);
    if (!allNumbersFinite(out)) return Error{ErrorDomain::lumivid, "The settings hold a number that is not finite."};
    return out;
}

JsonTextWriter::Splices ProjectSettings::segmentListSplices(const json& tree) const {
    JsonTextWriter::Splices splices;
    const auto splice = [&](std::string_view key, const auto& list) {
        if (const json* node = memberArray(tree, key)) {
            splices.emplace_back(node, [&list](JsonTextWriter& out) { return writeSegmentList(out, list); });
        }
    };
    splice("zooms", zooms);
    splice("cuts", cuts);
    splice("speeds", speeds);
    return splices;
}

}  // namespace lumivid
