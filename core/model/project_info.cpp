#include "core/model/project_info.h"

#include <nlohmann/json.hpp>

#include "core/common/iso_date.h"
#include "core/common/json_helpers.h"

namespace lumivid {

namespace {

using nlohmann::json;

Error recordError(std::string_view key) {
    return Error{ErrorDomain::lumivid, "The project file has no readable \"" + std::string(key) + "\"."};
}

// Not a number fails every comparison, so it is out of any bound.
bool within(double value, double largest) { return value >= 0 && value <= largest; }

Error outOfBounds(std::string_view key, double value) {
    return Error{ErrorDomain::lumivid,
                 "The project file's \"" + std::string(key) + "\" of " + std::to_string(value) + " cannot be right."};
}

}  // namespace

Result<ProjectInfo> ProjectInfo::fromJson(const json& value) {
    if (!value.is_object()) return Error{ErrorDomain::lumivid, "The project file is not a JSON object."};

    // Strict, in declaration order: the first missing, null or mistyped key fails the record.
    ProjectInfo info;
    const auto name = memberString(value, "name");
    if (!name) return recordError("name");
    info.name = *name;

    const auto createdText = memberString(value, "created");
    const auto created = createdText ? parseIsoDate(*createdText) : std::nullopt;
    if (!created) return recordError("created");
    info.created = *created;

    const auto duration = memberNumber(value, "duration");
    if (!duration) return recordError("duration");
    if (!within(*duration, kLongestDurationSeconds)) return outOfBounds("duration", *duration);
    info.duration = *duration;

    const auto width = memberNumber(value, "width");
    if (!width) return recordError("width");
    if (!within(*width, kLargestSide)) return outOfBounds("width", *width);
    info.width = *width;

    const auto height = memberNumber(value, "height");
    if (!height) return recordError("height");
    if (!within(*height, kLargestSide)) return outOfBounds("height", *height);
    info.height = *height;

    const auto hasCamera = memberBool(value, "hasCamera");
    if (!hasCamera) return recordError("hasCamera");
    info.hasCamera = *hasCamera;

    const auto cameraOffset = memberNumber(value, "cameraOffset");
    if (!cameraOffset) return recordError("cameraOffset");
    info.cameraOffset = *cameraOffset;

    const auto hasAudio = memberBool(value, "hasAudio");
    if (!hasAudio) return recordError("hasAudio");
    info.hasAudio = *hasAudio;

    // Only the outer shape of the settings is strict; inside, every key is read on its own.
    const json* settingsObject = memberObject(value, "settings");
    if (!settingsObject) return recordError("settings");
    auto settings = ProjectSettings::fromJson(*settingsObject);
    if (!settings) return settings.error();
    info.settings = std::move(*settings);
    // Added later, and only a convenience: a missing or odd list reads as none, its entries kept.
    if (const json* movies = memberArray(value, "renderedMovies")) {
        for (const json& movie : *movies) {
            if (auto entry = RenderedMovie::fromJson(movie)) info.renderedMovies.push_back(std::move(*entry));
        }
    }
    info.unknownKeys = unknownMembers(value, {"name", "created", "duration", "width", "height", "hasCamera",
                                              "cameraOffset", "hasAudio", "settings", "renderedMovies"});
    return info;
}

Result<json> ProjectInfo::toJson() const {
    auto settingsJson = settings.toJson();
    if (!settingsJson) return settingsJson.error();
    json out = json::object();
    out["name"] = name;
    out["created"] = formatIsoDate(created);
    out["duration"] = duration;
    out["width"] = width;
    out["height"] = height;
    out["hasCamera"] = hasCamera;
    out["cameraOffset"] = cameraOffset;
    out["hasAudio"] = hasAudio;
    out["settings"] = std::move(*settingsJson);
    if (!renderedMovies.empty()) out["renderedMovies"] = renderedMovies;
    addUnknownMembers(out, unknownKeys);
    if (!allNumbersFinite(out)) return Error{ErrorDomain::lumivid, "The project holds a number that is not finite."};
    return out;
}

Result<std::string> ProjectInfo::encodeFile() const {
    auto record = toJson();
    if (!record) return record.error();
    return writeJson(*record, JsonLayout::pretty);
}

Result<ProjectInfo> ProjectInfo::decodeFile(std::string_view bytes) {
    const auto value = parseJson(bytes);
    if (!value) return Error{ErrorDomain::lumivid, "The project file is not valid JSON.", value.error().cause};
    return fromJson(*value);
}

}  // namespace lumivid
