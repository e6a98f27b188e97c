#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/common/error.h"
#include "core/model/project_settings.h"

namespace lumivid {

// The record stored as project.json.
struct ProjectInfo {
    std::string name;
    std::chrono::system_clock::time_point created;
    double duration = 0;
    double width = 0;
    double height = 0;
    bool hasCamera = false;
    double cameraOffset = 0;  // camera-movie time c shows source time c + cameraOffset
    bool hasAudio = false;
    ProjectSettings settings;
    // Top-level keys this version does not know (compact JSON of an object, or empty), written
    // back unchanged on saving.
    std::string unknownKeys;

    bool operator==(const ProjectInfo&) const = default;

    // Strict: all nine keys present with the right types; only the settings are lenient.
    static Result<ProjectInfo> fromJson(const nlohmann::json& json);
    // Fails on a number that is not finite anywhere in the record.
    Result<nlohmann::json> toJson() const;

    // The bytes of project.json: pretty-printed, keys sorted at every level, the date to the
    // second. Fails where toJson fails; nothing is half-written since nothing is written here.
    Result<std::string> encodeFile() const;
    // Reads project.json's bytes: well-formed JSON, then the strict record.
    static Result<ProjectInfo> decodeFile(std::string_view bytes);
};

}  // namespace lumivid
