#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/error.h"
#include "core/model/project_settings.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

// The record stored as project.json.
struct ProjectInfo {
    // The longest recording and the largest picture a record may claim. A hand-edited or damaged
    // file that claims more (a length of 1e9 s) is not a reel's: read as one, it would ask every
    // view of the timeline for millions of ticks and cards. Such a record does not read, so the
    // reel counts as damaged and is measured again from its movie.
    static constexpr double kLongestDurationSeconds = 7 * 24 * 3600.0;
    static constexpr double kLargestSide = 65536;

    std::string name;
    std::chrono::system_clock::time_point created;
    double duration = 0;
    double width = 0;
    double height = 0;
    bool hasCamera = false;
    double cameraOffset = 0;  // camera-movie time c shows source time c + cameraOffset
    bool hasAudio = false;
    // The camera was switched on for the recording, but no camera could be used: the editor says
    // so rather than asking the user to turn it on. Stored under "cameraNotFound" only when true,
    // so older records read and write as before.
    bool cameraNotFound = false;
    ProjectSettings settings;
    // The movies renders of this reel wrote, oldest first: a render that finds one of these at
    // its file name, still the very file this reel wrote, replaces it; any other file there is
    // left alone. Stored under "renderedMovies" only when there is one, so older records read and
    // write as before.
    std::vector<RenderedMovie> renderedMovies;
    // Top-level keys this version does not know (compact JSON of an object, or empty), written
    // back unchanged on saving.
    std::string unknownKeys;

    bool operator==(const ProjectInfo&) const = default;

    // A record read key by key, for a file that does not read whole: each top-level key that
    // reads is taken, each one that does not (missing, null, of another type, out of its bounds)
    // keeps its default and is named in `unread`; the settings, the rendered movies and the
    // unknown keys are read as fromJson reads them.
    struct Salvage;
    // Fails only on a value that is not an object.
    static Result<Salvage> salvageJson(const nlohmann::json& json);
    // Reads project.json's bytes as decodeFile does, then key by key.
    static Result<Salvage> salvageFile(std::string_view bytes);

    // Strict: all nine keys present (renderedMovies may be missing) with the right types, the
    // length and the size within the bounds above; only the settings are lenient. Fails with the
    // first key salvageJson could not read.
    static Result<ProjectInfo> fromJson(const nlohmann::json& json);
    // Fails on a number that is not finite anywhere in the record. The settings' segment lists
    // go as ProjectSettings::toJson puts them.
    Result<nlohmann::json> toJson(ProjectSettings::SegmentLists lists = ProjectSettings::SegmentLists::inTree) const;

    // The bytes of project.json: pretty-printed, keys sorted at every level, the date to the
    // second. Fails where toJson fails; nothing is half-written since nothing is written here.
    Result<std::string> encodeFile() const;
    // Reads project.json's bytes: well-formed JSON (a number too large for a double reading as
    // null, so that inside the settings it costs that key alone), then the strict record.
    static Result<ProjectInfo> decodeFile(std::string_view bytes);

    // How many times encodeFile and decodeFile ran in this process, on any thread: a project
    // file of tens of thousands of zooms takes a while each way, so the editor's saves count
    // them (its tests check that a close does each at most as often as it must).
    struct FileCodings {
        std::uint64_t encodes = 0;
        std::uint64_t decodes = 0;
    };
    static FileCodings fileCodings();
};

struct ProjectInfo::Salvage {
    struct UnreadKey {
        std::string key;
        Error why;
    };
    ProjectInfo info;
    std::vector<UnreadKey> unread;  // in the order of the record's members

    bool isUnread(std::string_view key) const;
};

}  // namespace lumivid
