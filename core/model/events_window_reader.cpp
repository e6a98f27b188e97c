/*
 * Reads a pointer log through parse events and keeps only the rows an EventsWindow asks for. read
 * opens the file as fixed-size chunks, FileText turns them into characters for nlohmann's
 * sax_parse, and EventsGrammar checks the record's shape while finishRow keeps or drops each
 * finished row at once. Pointer rows carry their place in the file, so result can merge in-span
 * rows with the per-span neighbours, put them back in file order and drop copies. FootprintHandler
 * does the same work and also records the most memory the read held.
 */
#include "core/model/events_window_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/model/events_grammar.h"
#include "core/model/file_text.h"

namespace lumivid {

namespace {

using nlohmann::json;

// Every failure of a windowed read has the same message, and the particular reason goes in the
// cause.
Error windowError(std::string why) {
    return Error{ErrorDomain::lumivid, "The pointer log is not readable.", std::move(why)};
}

// Gives the cause when there is one, else the message, so every error yields some text.
std::string reasonOf(const Error& error) { return error.cause.empty() ? error.message : error.cause; }

// Both ends count: a row at exactly span.from or span.to is inside.
bool inSpan(double t, const TimeSpan& span) { return span.from <= t && t <= span.to; }

bool withinAny(double t, const std::vector<TimeSpan>& spans) {
    return std::any_of(spans.begin(), spans.end(), [t](const TimeSpan& span) { return inSpan(t, span); });
}

// A kept row and its place in the file, so rows found as neighbours go back in file order.
struct Numbered {
    // Counted over every row of the file, cursor and clicks alike (see finishRow), so only its
    // order matters, not its value.
    std::uint64_t index = 0;
    RecordingEvents::Row row;
};

// The strict record (see RecordingEvents::decodeFile), walked as parse events; each finished
// row is kept or let go at once, so nothing grows with the file but the rows the window asks for.
class WindowHandler : public EventsGrammar {
public:
    // There is one before-slot and one after-slot per cursor span, and each stays empty until a
    // row falls on that side of the span.
    explicit WindowHandler(const EventsWindow& window)
        : window_(window), before_(window.cursor.size()), after_(window.cursor.size()) {}

    std::optional<RecordingEvents> result() {
        if (!complete()) return std::nullopt;
        // In-span rows come first, then every filled neighbour slot, and sorting by index puts
        // them back in file order.
        std::vector<Numbered> cursor = std::move(cursor_);
        for (auto* neighbours : {&before_, &after_}) {
            for (auto& row : *neighbours) {
                if (row) cursor.push_back(std::move(*row));
            }
        }
        std::sort(cursor.begin(), cursor.end(), [](const Numbered& a, const Numbered& b) { return a.index < b.index; });
        // One row may fill several slots. For example, with spans [10,20] and [30,40], a row at 25
        // can be after the first span and before the second. After the sort its copies sit side by
        // side, and unique keeps one.
        cursor.erase(std::unique(cursor.begin(), cursor.end(),
                                 [](const Numbered& a, const Numbered& b) { return a.index == b.index; }),
                     cursor.end());
        std::vector<RecordingEvents::Row> cursorRows;
        cursorRows.reserve(cursor.size());
        for (Numbered& row : cursor) cursorRows.push_back(std::move(row.row));
        RecordingEvents events(duration(), std::move(cursorRows), std::move(clicks_));
        events.version = version();
        events.pointerInPicture = pointerInPicture();
        return events;
    }

    // What the kept rows take, as counted by the reader's footprint.
    std::size_t bytesHeld() const {
        // An estimate, not a measure: each kept row counts as a Numbered plus three doubles,
        // whatever its length. For example, 10 cursor rows, 2 clicks and 3 filled slots count as
        // 15 rows, plus the row buffer.
        constexpr std::size_t kRowBytes = sizeof(Numbered) + 3 * sizeof(double);
        std::size_t rows = cursor_.size() + clicks_.size();
        for (const auto* neighbours : {&before_, &after_}) {
            rows += std::size_t(
                std::count_if(neighbours->begin(), neighbours->end(), [](const auto& row) { return row.has_value(); }));
        }
        return rows * kRowBytes + sizeof(row_);
    }
    // Tells whether a row was kept since the last call and clears the flag, so each kept row is
    // sampled once.
    bool rowKept() { return std::exchange(rowKept_, false); }

private:
    // A repeated cursor key voids the in-span rows and every neighbour slot, while a repeated
    // clicks key voids only the click rows.
    void forgetRows(bool cursor) override {
        if (cursor) {
            cursor_.clear();
            std::fill(before_.begin(), before_.end(), std::nullopt);
            std::fill(after_.begin(), after_.end(), std::nullopt);
        } else {
            clicks_.clear();
        }
    }
    void startRow() override { rowSize_ = 0; }
    void rowNumber(double value) override {
        // Numbers past the third are checked, never kept: nothing reads them.
        if (rowSize_ < row_.size()) row_[rowSize_] = value;
        ++rowSize_;
    }

    void finishRow(bool cursor) override {
        // The index is taken before the empty check, so every row, kept or not, advances the
        // count.
        const std::uint64_t index = rowIndex_++;
        // A row with no numbers has no time and is dropped.
        if (rowSize_ == 0) return;
        const double t = row_[0];
        // At most the first three numbers are kept, and a row of two keeps two.
        const RecordingEvents::Row row(row_.begin(), row_.begin() + std::ptrdiff_t(std::min(rowSize_, row_.size())));
        if (!cursor) {
            if (withinAny(t, window_.clicks)) {
                clicks_.push_back(row);
                rowKept_ = true;
            }
            return;
        }
        if (withinAny(t, window_.cursor)) {
            cursor_.push_back({index, row});
            rowKept_ = true;
            return;
        }
        // A row in no span may still be the nearest before or after each span: before a span the
        // latest time wins, after it the earliest. Strict comparisons keep the earlier row on
        // ties. For example, for span [10,20], rows at 4, 8, 8 leave the first 8 before it, and
        // rows at 25 then 22 leave 22 after it.
        for (std::size_t i = 0; i < window_.cursor.size(); ++i) {
            const TimeSpan& span = window_.cursor[i];
            if (t < span.from && (!before_[i] || t > before_[i]->row[0])) {
                before_[i] = Numbered{index, row};
                rowKept_ = true;
            } else if (t > span.to && (!after_[i] || t < after_[i]->row[0])) {
                after_[i] = Numbered{index, row};
                rowKept_ = true;
            }
        }
    }

    const EventsWindow& window_;
    // Holds the current row's first three numbers, while rowSize_ counts all of them, even those
    // past three.
    std::array<double, 3> row_{};
    std::size_t rowSize_ = 0;
    std::uint64_t rowIndex_ = 0;
    bool rowKept_ = false;
    std::vector<Numbered> cursor_;
    std::vector<std::optional<Numbered>> before_;
    std::vector<std::optional<Numbered>> after_;
    std::vector<RecordingEvents::Row> clicks_;
};

// The handler, counting what the read holds each time a row is kept.
class FootprintHandler : public WindowHandler {
public:
    explicit FootprintHandler(const EventsWindow& window) : WindowHandler(window) {}

    bool end_array() override {
        const bool ok = WindowHandler::end_array();
        // Sampled only after a kept row, since only then can the held bytes grow; the chunk is
        // counted as always held.
        if (rowKept()) peak_ = std::max(peak_, EventsWindowReader::chunkBytes + bytesHeld());
        return ok;
    }
    // Includes the state at the end, so a read that kept no row still reports the chunk and the
    // row buffer.
    std::size_t peak() const { return std::max(peak_, EventsWindowReader::chunkBytes + bytesHeld()); }

private:
    std::size_t peak_ = 0;
};

}  // namespace

Result<RecordingEvents> EventsWindowReader::read(const std::filesystem::path& file, const EventsWindow& window,
                                                 Footprint* footprint) {
    // No limit on the size: the file streams through one chunk, whatever its length.
    auto chunks = FileChunks::open(file, std::numeric_limits<std::uintmax_t>::max(), chunkBytes);
    if (!chunks) return windowError("the file cannot be opened: " + reasonOf(chunks.error()));
    FileText text(*chunks);
    FootprintHandler handler(window);
    // The end iterator compares equal once FileText runs out of text, which a failed read also
    // causes.
    const bool parsed = json::sax_parse(FileText::Iterator(&text), FileText::Iterator(), &handler);
    // The footprint is filled even when the read fails.
    if (footprint) {
        footprint->bytesRead = text.bytesRead();
        footprint->peakBytesHeld = handler.peak();
    }
    // Checked before the parse result: a failed read cuts the text short, which the parser would
    // otherwise report as bad JSON.
    if (text.failure()) return windowError("reading the file failed: " + reasonOf(*text.failure()));
    if (!parsed) return windowError("not JSON, or not the pointer log's record");
    auto events = handler.result();
    // The parse can succeed while the record lacks a member, such as no clicks key, and complete()
    // catches that.
    if (!events) return windowError("a member is missing or of the wrong kind");
    return std::move(*events);
}

}  // namespace lumivid
