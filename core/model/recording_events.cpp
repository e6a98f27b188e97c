#include "core/model/recording_events.h"

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"

namespace lumivid {

namespace {

using nlohmann::json;

Error recordError(std::string why) {
    return Error{ErrorDomain::lumivid, 0, "The pointer log is not readable.", std::move(why)};
}

// Every row an array and every element a number; rows of any length are kept, since each
// consumer guards its own reads.
std::optional<std::vector<RecordingEvents::Row>> rowsFromJson(const json& value) {
    std::vector<RecordingEvents::Row> rows;
    rows.reserve(value.size());
    for (const auto& rowValue : value) {
        if (!rowValue.is_array()) return std::nullopt;
        RecordingEvents::Row row;
        row.reserve(rowValue.size());
        for (const auto& element : rowValue) {
            const auto number = jsonNumber(element);
            if (!number) return std::nullopt;
            row.push_back(*number);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

RecordingEvents::RecordingEvents(double duration, std::vector<Row> cursor, std::vector<Row> clicks)
    : version(1), duration(duration), cursor(std::move(cursor)), clicks(std::move(clicks)) {}

const RecordingEvents& RecordingEvents::empty() {
    static const RecordingEvents value;
    return value;
}

Result<RecordingEvents> RecordingEvents::fromJson(const json& value) {
    if (!value.is_object()) return recordError("not a JSON object");
    const auto version = memberInt(value, "version");
    const auto duration = memberNumber(value, "duration");
    const json* cursor = memberArray(value, "cursor");
    const json* clicks = memberArray(value, "clicks");
    if (!version) return recordError("no whole number \"version\"");
    if (!duration) return recordError("no number \"duration\"");
    if (!cursor) return recordError("no list \"cursor\"");
    if (!clicks) return recordError("no list \"clicks\"");

    auto cursorRows = rowsFromJson(*cursor);
    if (!cursorRows) return recordError("a \"cursor\" row is not a list of numbers");
    auto clickRows = rowsFromJson(*clicks);
    if (!clickRows) return recordError("a \"clicks\" row is not a list of numbers");

    RecordingEvents events(*duration, std::move(*cursorRows), std::move(*clickRows));
    events.version = *version;
    return events;
}

json RecordingEvents::toJson() const {
    return json{{"version", version}, {"duration", duration}, {"cursor", cursor}, {"clicks", clicks}};
}

Result<std::string> RecordingEvents::encodeFile() const { return writeJson(toJson(), JsonLayout::compact); }

Result<RecordingEvents> RecordingEvents::decodeFile(std::string_view bytes) {
    const auto value = parseJson(bytes);
    if (!value) return recordError(value.error().cause);
    return fromJson(*value);
}

}  // namespace lumivid
