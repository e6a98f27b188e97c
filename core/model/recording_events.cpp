#include "core/model/recording_events.h"

#include <cmath>
#include <iterator>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/json_helpers.h"
#include "core/model/plain_json_scanner.h"

namespace lumivid {

namespace {

using nlohmann::json;

Error recordError(std::string why) {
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

// The strict decoder of events.json as a SAX handler, with the same verdicts as fromJson over a
// parsed document: an object with "version" (a whole number that fits an int), "duration" (a
// number) and "cursor" and "clicks" (arrays of arrays of numbers); null counts as missing,
// other keys are skipped whatever they hold, and a repeated key counts as its last value.
// Returning false stops the parse: the record is refused.
class EventsReader : public nlohmann::json_sax<json> {
public:
    std::optional<RecordingEvents> result() {
        if (!done_ || !version_ || !duration_ || !cursorSeen_ || !clicksSeen_) return std::nullopt;
        RecordingEvents events;
        events.version = *version_;
        events.duration = *duration_;
        events.cursor = std::move(cursor_);
        events.clicks = std::move(clicks_);
        return events;
    }

    bool null() override { return scalar(Scalar{}); }
    bool boolean(bool) override { return scalar(Scalar{}); }
    bool number_integer(number_integer_t value) override {
        return scalar(Scalar{static_cast<double>(value),
                             fitsInt(value) ? std::optional<int>(static_cast<int>(value)) : std::nullopt});
    }
    bool number_unsigned(number_unsigned_t value) override {
        const bool fits = value <= static_cast<number_unsigned_t>(std::numeric_limits<int>::max());
        return scalar(
            Scalar{static_cast<double>(value), fits ? std::optional<int>(static_cast<int>(value)) : std::nullopt});
    }
    bool number_float(number_float_t value, const string_t&) override {
        std::optional<int> whole;
        if (std::isfinite(value) && std::trunc(value) == value && value >= std::numeric_limits<int>::min() &&
            value <= std::numeric_limits<int>::max())
            whole = static_cast<int>(value);
        return scalar(Scalar{value, whole});
    }
    bool string(string_t&) override { return scalar(Scalar{}); }
    bool binary(binary_t&) override { return scalar(Scalar{}); }

    bool start_object(std::size_t) override {
        if (skipping_ > 0 || (depth_ == 1 && !inRows())) return skipInto();
        if (depth_ != 0) return false;  // an object where a row or a number belongs
        depth_ = 1;
        return true;
    }
    bool end_object() override {
        if (skipping_ > 0) return skipOut();
        done_ = true;
        depth_ = 0;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skipping_ > 0) return skipInto();
        if (depth_ == 1) {
            if (!inRows()) return skipInto();
            rows().clear();
            (key_ == Key::cursor ? cursorSeen_ : clicksSeen_) = true;
            depth_ = 2;
            return true;
        }
        if (depth_ == 2) {
            row_.clear();
            depth_ = 3;
            return true;
        }
        return false;  // an array inside a row, or at the top
    }
    bool end_array() override {
        if (skipping_ > 0) return skipOut();
        if (depth_ == 3) rows().push_back(row_);
        --depth_;
        return true;
    }
    bool key(string_t& name) override {
        if (skipping_ > 0) return true;
        key_ = name == "version"    ? Key::version
               : name == "duration" ? Key::duration
               : name == "cursor"   ? Key::cursor
               : name == "clicks"   ? Key::clicks
                                    : Key::other;
        // A repeated key replaces what the earlier one gave.
        if (key_ == Key::version) version_.reset();
        if (key_ == Key::duration) duration_.reset();
        if (inRows()) {
            (key_ == Key::cursor ? cursorSeen_ : clicksSeen_) = false;
            rows().clear();
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class Key { other, version, duration, cursor, clicks };
    struct Scalar {
        std::optional<double> number;  // set for numbers
        std::optional<int> whole;      // set for numbers that are whole and fit an int
    };

    static bool fitsInt(number_integer_t value) {
        return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
    }
    bool inRows() const { return key_ == Key::cursor || key_ == Key::clicks; }
    EventRows& rows() { return key_ == Key::cursor ? cursor_ : clicks_; }

    bool scalar(const Scalar& value) {
        if (skipping_ > 0) return true;
        switch (depth_) {
            case 1:
                if (key_ == Key::version) {
                    if (!value.whole) return false;
                    version_ = *value.whole;
                } else if (key_ == Key::duration) {
                    if (!value.number) return false;
                    duration_ = *value.number;
                } else if (inRows()) {
                    return false;  // a list that is not an array
                }
                return true;
            case 2: return false;  // a row that is not an array
            case 3:
                if (!value.number) return false;
                row_.push_back(*value.number);
                return true;
            default: return false;  // a bare value instead of the record
        }
    }
    // A value under a key this version does not read: walked through, not kept.
    bool skipInto() {
        ++skipping_;
        return true;
    }
    bool skipOut() {
        --skipping_;
        return true;
    }

    int depth_ = 0;     // 1 inside the record, 2 inside a list of rows, 3 inside a row
    int skipping_ = 0;  // nesting inside a skipped value
    Key key_ = Key::other;
    bool done_ = false;
    std::optional<int> version_;
    std::optional<double> duration_;
    bool cursorSeen_ = false;
    bool clicksSeen_ = false;
    EventRows cursor_;
    EventRows clicks_;
    std::vector<double> row_;  // the row being read, moved into its list at its end
};

// The file's characters for the JSON reader, a piece at a time. Copies of an iterator share
// one position, as the reader only ever walks forward; the end is the iterator of no file.
class FileText {
public:
    explicit FileText(FileChunks& file) : file_(file) {}

    bool atEnd() {
        if (at_ == piece_.size() && !failure_) {
            auto next = file_.next();
            if (next) {
                piece_ = *next;
            } else {
                failure_ = next.error();
                piece_ = {};
            }
            at_ = 0;
        }
        return at_ == piece_.size();
    }
    char current() const { return piece_[at_]; }
    void advance() { ++at_; }
    // Why the text ended early, when a read failed.
    const std::optional<Error>& failure() const { return failure_; }

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = char;
        using difference_type = std::ptrdiff_t;
        using pointer = const char*;
        using reference = char;

        Iterator() = default;
        explicit Iterator(FileText* text) : text_(text) {}
        char operator*() const { return text_->current(); }
        Iterator& operator++() {
            text_->advance();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            text_->advance();
            return before;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.done() == b.done(); }

    private:
        bool done() const { return text_ == nullptr || text_->atEnd(); }
        FileText* text_ = nullptr;
    };

private:
    FileChunks& file_;
    std::string_view piece_;
    std::size_t at_ = 0;
    std::optional<Error> failure_;
};

Result<RecordingEvents> verdict(bool parsed, EventsReader& reader) {
    if (!parsed) return recordError("not JSON, or not the pointer log's record");
    auto events = reader.result();
    if (!events) return recordError("a member is missing or of the wrong kind");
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

    RecordingEvents events;
    events.version = *version;
    events.duration = *duration;
    events.cursor = std::move(*cursorRows);
    events.clicks = std::move(*clickRows);
    return events;
}

json RecordingEvents::toJson() const {
    const auto rowsToJson = [](const EventRows& rows) {
        json list = json::array();
        for (const EventRows::Row row : rows) list.push_back(json(std::vector<double>(row.begin(), row.end())));
        return list;
    };
    return json{
        {"version", version}, {"duration", duration}, {"cursor", rowsToJson(cursor)}, {"clicks", rowsToJson(clicks)}};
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
