#include "core/model/recording_events.h"

#include <cmath>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/json_helpers.h"
#include "core/model/events_grammar.h"
#include "core/model/file_text.h"
#include "core/model/plain_json_scanner.h"

namespace lumivid {

namespace {

using nlohmann::json;

Error pointerLogError(std::string why) {
    return Error{ErrorDomain::lumivid, "The pointer log is not readable.", std::move(why)};
}

// Every row an array and every element a number; rows of any length are kept, since each
// consumer guards its own reads.
std::optional<EventRows> rowsFromJson(const json& value) {
    EventRows rows;
    std::vector<double> row;
    for (const auto& rowValue : value) {
        if (!rowValue.is_array()) return std::nullopt;
        row.clear();
        for (const auto& element : rowValue) {
            const auto number = jsonNumber(element);
            if (!number) return std::nullopt;
            row.push_back(*number);
        }
        rows.push_back(row);
    }
    return rows;
}

// The strict decoder of events.json, with the same verdicts as fromJson over a parsed document
// (the grammar is EventsGrammar's); every row is kept.
class EventsReader : public EventsGrammar {
public:
    std::optional<RecordingEvents> result() {
        if (!complete()) return std::nullopt;
        RecordingEvents events;
        events.version = version();
        events.duration = duration();
        events.cursor = std::move(cursor_);
        events.clicks = std::move(clicks_);
        events.pointerInPicture = pointerInPicture();
        return events;
    }

private:
    void forgetRows(bool cursor) override { (cursor ? cursor_ : clicks_).clear(); }
    void startRow() override { row_.clear(); }
    void rowNumber(double value) override { row_.push_back(value); }
    void finishRow(bool cursor) override { (cursor ? cursor_ : clicks_).push_back(row_); }

    EventRows cursor_;
    EventRows clicks_;
    std::vector<double> row_;  // the row being read, copied into its list at its end
};

Result<RecordingEvents> verdict(bool parsed, EventsReader& reader) {
    if (!parsed) return pointerLogError("not JSON, or not the pointer log's record");
    auto events = reader.result();
    if (!events) return pointerLogError("a member is missing or of the wrong kind");
    return std::move(*events);
}

}  // namespace

RecordingEvents::RecordingEvents(double duration, std::vector<Row> cursor, std::vector<Row> clicks)
    : version(1), duration(duration), cursor(cursor), clicks(clicks) {}

const RecordingEvents& RecordingEvents::empty() {
    static const RecordingEvents value;
    return value;
}

Result<RecordingEvents> RecordingEvents::fromJson(const json& value) {
    if (!value.is_object()) return pointerLogError("not a JSON object");
    const auto version = memberInt(value, "version");
    const auto duration = memberNumber(value, "duration");
    const json* cursor = memberArray(value, "cursor");
    const json* clicks = memberArray(value, "clicks");
    if (!version) return pointerLogError("no whole number \"version\"");
    if (!duration) return pointerLogError("no number \"duration\"");
    if (!cursor) return pointerLogError("no list \"cursor\"");
    if (!clicks) return pointerLogError("no list \"clicks\"");

    auto cursorRows = rowsFromJson(*cursor);
    if (!cursorRows) return pointerLogError("a \"cursor\" row is not a list of numbers");
    auto clickRows = rowsFromJson(*clicks);
    if (!clickRows) return pointerLogError("a \"clicks\" row is not a list of numbers");

    RecordingEvents events;
    events.version = *version;
    events.duration = *duration;
    events.cursor = std::move(*cursorRows);
    events.clicks = std::move(*clickRows);
    const json* inPicture = value.contains("pointerInPicture") ? &value.at("pointerInPicture") : nullptr;
    events.pointerInPicture = inPicture != nullptr && inPicture->is_boolean() && inPicture->get<bool>();
    return events;
}

json RecordingEvents::toJson() const {
    const auto rowsToJson = [](const EventRows& rows) {
        json list = json::array();
        for (const EventRows::Row row : rows) list.push_back(json(std::vector<double>(row.begin(), row.end())));
        return list;
    };
    json out{
        {"version", version}, {"duration", duration}, {"cursor", rowsToJson(cursor)}, {"clicks", rowsToJson(clicks)}};
    if (pointerInPicture) out["pointerInPicture"] = true;
    return out;
}

Result<std::string> RecordingEvents::encodeFile() const { return writeJson(toJson(), JsonLayout::compact); }

Result<RecordingEvents> RecordingEvents::decodeFile(std::string_view bytes) {
    // Read as a stream of parse events straight into the rows: a pointer log of many MB would
    // take some thirty times its size as a document tree first.
    EventsReader reader;
    return verdict(json::sax_parse(bytes.begin(), bytes.end(), &reader), reader);
}

Result<RecordingEvents> RecordingEvents::readFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                                  std::size_t chunkBytes) {
    auto file = FileChunks::open(path, maxBytes, chunkBytes);
    if (!file) return file.error();
    {
        // The log as the recorder writes it takes the quick reader; the general one below
        // reads only what that one was unsure of.
        EventsReader quick;
        switch (PlainJsonScanner::scan(*file, quick)) {
            case PlainJsonScanner::Outcome::read: return verdict(true, quick);
            case PlainJsonScanner::Outcome::refused: return verdict(false, quick);
            case PlainJsonScanner::Outcome::unsure: break;
        }
    }
    file = FileChunks::open(path, maxBytes, chunkBytes);
    if (!file) return file.error();
    FileText text(*file);
    EventsReader reader;
    const bool parsed = json::sax_parse(FileText::Iterator(&text), FileText::Iterator(), &reader);
    // A read that failed half way is that failure, not a damaged record.
    if (text.failure()) return *text.failure();
    return verdict(parsed, reader);
}

}  // namespace lumivid
