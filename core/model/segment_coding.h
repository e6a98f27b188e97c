#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"
#include "core/common/json_text.h"
#include "core/model/choices.h"
#include "core/model/segments.h"

namespace lumivid {

// The stored JSON form of segments and choice lists, shared by the settings coder.

// {"id": "UPPER-CASE-UUID", "start": s, "end": e, "scale"/"rate": v}. Numbers are written as
// they are; the caller refuses non-finite ones when it writes the file.
nlohmann::json segmentToJson(const ZoomSegment& segment);
nlohmann::json segmentToJson(const CutSegment& segment);
nlohmann::json segmentToJson(const SpeedSegment& segment);

// Strict: every key of the type present, not null and of the right type ("scale" and "rate"
// are required although they have defaults in memory). Unknown keys are ignored.
std::optional<ZoomSegment> zoomSegmentFromJson(const nlohmann::json& json);
std::optional<CutSegment> cutSegmentFromJson(const nlohmann::json& json);
std::optional<SpeedSegment> speedSegmentFromJson(const nlohmann::json& json);

template <typename S>
std::optional<S> segmentFromJson(const nlohmann::json& json) {
    if constexpr (std::is_same_v<S, ZoomSegment>)
        return zoomSegmentFromJson(json);
    else if constexpr (std::is_same_v<S, CutSegment>)
        return cutSegmentFromJson(json);
    else
        return speedSegmentFromJson(json);
}

// The same records written straight as text, keys in the order a tree sorts them: a list of
// tens of thousands is written without first becoming a tree of values.
Status writeSegment(JsonTextWriter& out, const ZoomSegment& segment);
Status writeSegment(JsonTextWriter& out, const CutSegment& segment);
Status writeSegment(JsonTextWriter& out, const SpeedSegment& segment);

template <typename S>
Status writeSegmentList(JsonTextWriter& out, const std::vector<S>& segments) {
    out.beginArray();
    for (const auto& segment : segments) {
        if (auto status = writeSegment(out, segment); !status) return status;
    }
    out.endArray();
    return success();
}

template <typename S>
bool allSegmentNumbersFinite(const std::vector<S>& segments) {
    for (const auto& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end)) return false;
        if constexpr (std::is_same_v<S, ZoomSegment>) {
            if (!std::isfinite(segment.scale)) return false;
        } else if constexpr (std::is_same_v<S, SpeedSegment>) {
            if (!std::isfinite(segment.rate)) return false;
        }
    }
    return true;
}

template <typename S>
nlohmann::json segmentListToJson(const std::vector<S>& segments) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& segment : segments) list.push_back(segmentToJson(segment));
    return list;
}

// Element by element: an element that cannot be read is skipped and the others are kept, so
// one damaged cut never costs the user every other cut (and the next save does not make the
// loss permanent). A value that is not an array gives none.
template <typename S>
std::optional<std::vector<S>> segmentListFromJson(const nlohmann::json& json) {
    if (!json.is_array()) return std::nullopt;
    std::vector<S> segments;
    segments.reserve(json.size());
    for (const auto& element : json) {
        if (auto segment = segmentFromJson<S>(element)) segments.push_back(*segment);
    }
    return segments;
}

template <typename E>
nlohmann::json choiceToJson(E value) {
    return std::string(valueText(value));
}

// A string naming a case exactly; anything else (another type, an unknown text) gives none.
template <typename E>
std::optional<E> choiceFromJson(const nlohmann::json& json) {
    if (!json.is_string()) return std::nullopt;
    return choiceFromText<E>(json.get_ref<const std::string&>());
}

}  // namespace lumivid
