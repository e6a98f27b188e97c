/*
 * Reads and writes the project.json record. salvageJson is the reader underneath everything: it
 * takes each top-level key on its own, keeps the default for any key that fails, and notes the
 * failure in the order the keys are read here. fromJson turns the first noted failure into its
 * error, while salvageFile and decodeFile parse the bytes first, with huge numbers read as null.
 * toJson builds the tree, and encodeFile writes it with the segment lists spliced in as text. Two
 * process-wide counters tally the encodes and decodes for fileCodings.
 */
#include "core/model/project_info.h"

#include <algorithm>
#include <atomic>

#include <nlohmann/json.hpp>

#include "core/common/iso_date.h"
#include "core/common/json_helpers.h"

namespace lumivid {

namespace {

using nlohmann::json;

// The message names the key, e.g. "The project file has no readable \"width\".", for a key that is
// missing or has the wrong type.
Error recordError(std::string_view key) {
    return Error{ErrorDomain::lumivid, "The project file has no readable \"" + std::string(key) + "\"."};
}

// Not a number fails every comparison, so it is out of any bound.
bool within(double value, double largest) { return value >= 0 && value <= largest; }

// std::to_string prints six decimals, so a duration of 1e9 shows as 1000000000.000000.
Error outOfBounds(std::string_view key, double value) {
    return Error{ErrorDomain::lumivid,
                 "The project file's \"" + std::string(key) + "\" of " + std::to_string(value) + " cannot be right."};
}

}  // namespace

// A linear scan by key text, so a key listed twice still reads as unread once.
bool ProjectInfo::Salvage::isUnread(std::string_view key) const {
    return std::any_of(unread.begin(), unread.end(), [key](const UnreadKey& k) { return k.key == key; });
}

// Past this check nothing fails: every bad key only lands in `unread`.
Result<ProjectInfo::Salvage> ProjectInfo::salvageJson(const json& value) {
    if (!value.is_object()) return Error{ErrorDomain::lumivid, "The project file is not a JSON object."};

    Salvage salvage;
    ProjectInfo& info = salvage.info;
    const auto unread = [&salvage](std::string_view key, Error why) {
        salvage.unread.push_back({std::string(key), std::move(why)});
    };
    // A number within [0, largest], for the length and the size.
    const auto bounded = [&](std::string_view key, double largest, double& field) {
        // A missing or non-number value gets recordError, and an out-of-range one gets
        // outOfBounds. In both cases the field keeps its default of 0. For example, a duration of
        // 1e9 is above 604800 (seven days in seconds) and is refused.
        const auto number = memberNumber(value, key);
        if (!number) {
            unread(key, recordError(key));
        } else if (!within(*number, largest)) {
            unread(key, outOfBounds(key, *number));
        } else {
            field = *number;
        }
    };

    if (const auto name = memberString(value, "name")) {
        info.name = *name;
    } else {
        unread("name", recordError("name"));
    }
    const auto createdText = memberString(value, "created");
    // A created value that is a string but not a parsable date gets the same error as a missing
    // one.
    if (const auto created = createdText ? parseIsoDate(*createdText) : std::nullopt) {
        info.created = *created;
    } else {
        unread("created", recordError("created"));
    }
    bounded("duration", kLongestDurationSeconds, info.duration);
    bounded("width", kLargestSide, info.width);
    bounded("height", kLargestSide, info.height);
    if (const auto hasCamera = memberBool(value, "hasCamera")) {
        info.hasCamera = *hasCamera;
    } else {
        unread("hasCamera", recordError("hasCamera"));
    }
    // cameraOffset has no bound: any number the helper returns is taken, including a negative one.
    if (const auto cameraOffset = memberNumber(value, "cameraOffset")) {
        info.cameraOffset = *cameraOffset;
    } else {
        unread("cameraOffset", recordError("cameraOffset"));
    }
    if (const auto hasAudio = memberBool(value, "hasAudio")) {
        info.hasAudio = *hasAudio;
    } else {
        unread("hasAudio", recordError("hasAudio"));
    }

    // Only the outer shape of the settings can fail; inside, every key is read on its own.
    const json* settingsObject = memberObject(value, "settings");
    // A missing or non-object "settings" gets recordError. Otherwise the error from
    // ProjectSettings::fromJson is kept as the cause.
    auto settings =
        settingsObject ? ProjectSettings::fromJson(*settingsObject) : Result<ProjectSettings>(recordError("settings"));
    if (settings) {
        info.settings = std::move(*settings);
    } else {
        unread("settings", settings.error());
    }
    // Added later: missing (or not a Boolean) reads as a camera that was not asked for.
    info.cameraNotFound = memberBool(value, "cameraNotFound").value_or(false);
    // Added later, and only a convenience: a missing or odd list reads as none, its entries kept.
    if (const json* movies = memberArray(value, "renderedMovies")) {
        // An entry that RenderedMovie::fromJson refuses is dropped on its own, and the rest of the
        // list stays.
        for (const json& movie : *movies) {
            if (auto entry = RenderedMovie::fromJson(movie)) info.renderedMovies.push_back(std::move(*entry));
        }
    }
    // Every member outside these eleven names is kept here, so toJson can put it back unchanged.
    info.unknownKeys =
        unknownMembers(value, {"name", "created", "duration", "width", "height", "hasCamera", "cameraOffset",
                               "hasAudio", "cameraNotFound", "settings", "renderedMovies"});
    return salvage;
}

Result<ProjectInfo::Salvage> ProjectInfo::salvageFile(std::string_view bytes) {
    const auto value = parseJson(bytes, HugeNumbers::readAsNull);
    if (!value) return Error{ErrorDomain::lumivid, "The project file is not valid JSON.", value.error().cause};
    return salvageJson(*value);
}

Result<ProjectInfo> ProjectInfo::fromJson(const json& value) {
    auto salvage = salvageJson(value);
    if (!salvage) return salvage.error();
    // Strict reading reports only the first failure. A file missing both "name" and "width" fails
    // on "name", because that key is read first.
    if (!salvage->unread.empty()) return salvage->unread.front().why;
    return std::move(salvage->info);
}

Result<json> ProjectInfo::toJson(ProjectSettings::SegmentLists lists) const {
    // The settings are converted first, so a failure there returns before any other key is built.
    auto settingsJson = settings.toJson(lists);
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
    // cameraNotFound and renderedMovies are written only when they hold something, so a record
    // without them comes out as before.
    if (cameraNotFound) out["cameraNotFound"] = true;
    out["settings"] = std::move(*settingsJson);
    if (!renderedMovies.empty()) out["renderedMovies"] = renderedMovies;
    addUnknownMembers(out, unknownKeys);
    // The check runs over the finished tree, unknown keys included.
    if (!allNumbersFinite(out)) return Error{ErrorDomain::lumivid, "The project holds a number that is not finite."};
    return out;
}

namespace {

// Relaxed ordering is enough because these are only tallies and order no other data.
std::atomic<std::uint64_t> projectFileEncodes{0};
std::atomic<std::uint64_t> projectFileDecodes{0};

}  // namespace

ProjectInfo::FileCodings ProjectInfo::fileCodings() {
    return {projectFileEncodes.load(std::memory_order_relaxed), projectFileDecodes.load(std::memory_order_relaxed)};
}

Result<std::string> ProjectInfo::encodeFile() const {
    // The counter is bumped before any work, so a failed encode still counts.
    projectFileEncodes.fetch_add(1, std::memory_order_relaxed);
    // The segment lists, nearly all of a large project's record, are written straight from
    // the settings rather than through a tree of their values: the same text, in a fraction of
    // the time (a quit waits for it).
    auto record = toJson(ProjectSettings::SegmentLists::spliced);
    if (!record) return record.error();
    // The splices are found relative to the settings tree inside the record, so that tree must be
    // present.
    const json* settingsTree = memberObject(*record, "settings");
    if (!settingsTree) return Error{ErrorDomain::lumivid, "The project's settings have no JSON form."};
    // The writer gets a starting size of 4096 bytes plus 160 per segment. For example, 1000 zooms
    // and 200 cuts give 4096 + 1200 × 160 = 196096.
    constexpr std::size_t kBytesPerSegment = 160;
    const std::size_t segments = settings.zooms.size() + settings.cuts.size() + settings.speeds.size();
    JsonTextWriter writer(JsonLayout::pretty, 4096 + segments * kBytesPerSegment);
    if (auto status = writer.value(*record, settings.segmentListSplices(*settingsTree)); !status)
        return status.error();
    return writer.take();
}

Result<ProjectInfo> ProjectInfo::decodeFile(std::string_view bytes) {
    // As with encoding, a decode that fails to parse still counts.
    projectFileDecodes.fetch_add(1, std::memory_order_relaxed);
    const auto value = parseJson(bytes, HugeNumbers::readAsNull);
    if (!value) return Error{ErrorDomain::lumivid, "The project file is not valid JSON.", value.error().cause};
    return fromJson(*value);
}

}  // namespace lumivid
