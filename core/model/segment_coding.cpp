/*
 * Turns zoom, cut and speed segments into JSON and reads them back. Each segment is a range (id,
 * start, end); a zoom adds its scale and a speed adds its rate. segmentToJson builds a tree of
 * values, while writeSegment streams text through JsonTextWriter with the keys in sorted order, so
 * both routes give the same text. Reading needs every key, including an id that parses.
 */
#include "core/model/segment_coding.h"

namespace lumivid {

namespace {

using nlohmann::json;

std::optional<Uuid> memberUuid(const json& object, std::string_view key) {
    const auto text = memberString(object, key);
    // A missing id, an id that is not text, or a text that Uuid::parse refuses all give none.
    return text ? Uuid::parse(*text) : std::nullopt;
}

// The part every segment type shares; the id must parse, start and end must be numbers.
template <typename S>
std::optional<S> rangeFromJson(const json& object) {
    if (!object.is_object()) return std::nullopt;
    const auto id = memberUuid(object, "id");
    const auto start = memberNumber(object, "start");
    const auto end = memberNumber(object, "end");
    if (!id || !start || !end) return std::nullopt;
    // A segment made by default draws a random id, which the stored one replaces at once; scale
    // and rate keep their defaults until the caller sets them.
    S segment;
    segment.id = *id;
    segment.start = *start;
    segment.end = *end;
    return segment;
}

json rangeToJson(const Uuid& id, double start, double end) {
    return json{{"id", id.toString()}, {"start", start}, {"end", end}};
}

}  // namespace

json segmentToJson(const ZoomSegment& segment) {
    json out = rangeToJson(segment.id, segment.start, segment.end);
    out["scale"] = segment.scale;
    return out;
}

json segmentToJson(const CutSegment& segment) { return rangeToJson(segment.id, segment.start, segment.end); }

json segmentToJson(const SpeedSegment& segment) {
    json out = rangeToJson(segment.id, segment.start, segment.end);
    out["rate"] = segment.rate;
    return out;
}

namespace {

// {"end", "id", then `extra` (the scale or the rate) when named, "start"}: the keys sorted, as
// a tree writes them.
Status writeRange(JsonTextWriter& out, const Uuid& id, double start, double end, std::string_view extraKey = {},
                  double extra = 0) {
    out.beginObject();
    // Each step runs only while every step before it has succeeded, so the status returned is that
    // of the first failure.
    Status status = out.key("end");
    if (status) status = out.number(end);
    if (status) status = out.key("id");
    if (status) status = out.string(id.toString());
    // Cuts pass no extra key. "rate" and "scale" both sort after "id" and before "start", so the
    // sorted order holds for either.
    if (status && !extraKey.empty()) {
        status = out.key(extraKey);
        if (status) status = out.number(extra);
    }
    if (status) status = out.key("start");
    if (status) status = out.number(start);
    if (!status) return status;
    out.endObject();
    return success();
}

}  // namespace

Status writeSegment(JsonTextWriter& out, const ZoomSegment& segment) {
    return writeRange(out, segment.id, segment.start, segment.end, "scale", segment.scale);
}

Status writeSegment(JsonTextWriter& out, const CutSegment& segment) {
    return writeRange(out, segment.id, segment.start, segment.end);
}

Status writeSegment(JsonTextWriter& out, const SpeedSegment& segment) {
    return writeRange(out, segment.id, segment.start, segment.end, "rate", segment.rate);
}

std::optional<ZoomSegment> zoomSegmentFromJson(const json& value) {
    auto segment = rangeFromJson<ZoomSegment>(value);
    // The range and the scale are both read before either is checked, and a missing scale refuses
    // the whole segment although memory holds a default of 2.
    const auto scale = memberNumber(value, "scale");
    if (!segment || !scale) return std::nullopt;
    segment->scale = *scale;
    return segment;
}

std::optional<CutSegment> cutSegmentFromJson(const json& value) { return rangeFromJson<CutSegment>(value); }

std::optional<SpeedSegment> speedSegmentFromJson(const json& value) {
    auto segment = rangeFromJson<SpeedSegment>(value);
    // As with zooms, a missing rate refuses the segment instead of falling back to the default of
    // 2.
    const auto rate = memberNumber(value, "rate");
    if (!segment || !rate) return std::nullopt;
    segment->rate = *rate;
    return segment;
}

}  // namespace lumivid
