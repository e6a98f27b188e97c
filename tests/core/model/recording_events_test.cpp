#include "core/model/recording_events.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

namespace lumivid {
namespace {

using Rows = std::vector<RecordingEvents::Row>;

struct EventsCase {
    const char* name;
    const char* text;
    bool reads;
    int version = 1;
    Rows cursor = {};
    Rows clicks = {};
};

TEST(RecordingEventsCoding, StrictDecoding) {
    const EventsCase cases[] = {
        {"the documented example",
         R"({"version": 1, "duration": 3.5, "cursor": [[0, 0.5, 0.5], [0.016, 0.51, 0.5]], "clicks": [[1.25, 0.3, 0.7]]})",
         true,
         1,
         {{0, 0.5, 0.5}, {0.016, 0.51, 0.5}},
         {{1.25, 0.3, 0.7}}},
        {"version 7 reads normally", R"({"version": 7, "duration": 1, "cursor": [], "clicks": []})", true, 7},
        {"short and empty rows are kept",
         R"({"version": 1, "duration": 1, "cursor": [], "clicks": [[2.0], []]})",
         true,
         1,
         {},
         {{2.0}, {}}},
        {"long rows are kept",
         R"({"version": 1, "duration": 1, "cursor": [], "clicks": [[1.0, 0.5, 0.5, 9]]})",
         true,
         1,
         {},
         {{1.0, 0.5, 0.5, 9}}},
        {"compact, reordered, extra key", R"({"clicks":[],"extra":true,"cursor":[],"duration":2,"version":1})", true},
        {"no version", R"({"duration": 1, "cursor": [], "clicks": []})", false},
        {"version 1.5", R"({"version": 1.5, "duration": 1, "cursor": [], "clicks": []})", false},
        {"duration null", R"({"version": 1, "duration": null, "cursor": [], "clicks": []})", false},
        {"a text among the numbers",
         R"({"version": 1, "duration": 1, "cursor": [[0, "0.5", 0.5]], "clicks": [[1, 0.5, 0.5]]})", false},
        {"a row that is not an array", R"({"version": 1, "duration": 1, "cursor": [3], "clicks": []})", false},
        {"clicks missing", R"({"version": 1, "duration": 1, "cursor": []})", false},
        {"not an object", "[1, 2]", false},
        {"malformed", R"({"version": 1, "duration": )", false},
    };
    for (const auto& c : cases) {
        const auto events = RecordingEvents::decodeFile(c.text);
        ASSERT_EQ(events.ok(), c.reads) << c.name;
        if (!events) continue;
        EXPECT_EQ(events->version, c.version) << c.name;
        EXPECT_EQ(events->cursor, c.cursor) << c.name;
        EXPECT_EQ(events->clicks, c.clicks) << c.name;
    }
}

// The file is read without building a document; the verdicts are those of the document
// decoder on the same text, for every shape a stored value can take.
TEST(RecordingEventsCoding, StreamingReaderAgreesWithTheDocumentDecoder) {
    const char* texts[] = {
        R"({"version": 1, "duration": 2, "cursor": [[0, 1, 2]], "clicks": [[1, 0.5, 0.5]]})",
        R"({"version": 2.0, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": 3e9, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": -4, "duration": -2, "cursor": [], "clicks": []})",
        R"({"version": true, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": "1", "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": [1], "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": {"v": 1}, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": {}, "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [{"t": 1}], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[[1]]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[null]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [], "more": {"a": [[{"b": null}]], "c": "d"}})",
        R"({"more": [1, {"cursor": 5}], "version": 1, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[1]], "clicks": [], "cursor": [[2, 3]]})",
        R"({"version": 1, "duration": 2, "cursor": [[1]], "clicks": [], "cursor": 7})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [], "version": null})",
        R"({"version": 1, "duration": 1e999, "cursor": [], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": []} [])",
        R"("text")",
        "",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const auto document = nlohmann::json::parse(text, nullptr, false);
        std::optional<RecordingEvents> expected;
        if (!document.is_discarded()) {
            if (auto decoded = RecordingEvents::fromJson(document)) expected = std::move(*decoded);
        }
        const auto streamed = RecordingEvents::decodeFile(text);
        ASSERT_EQ(streamed.ok(), expected.has_value());
        if (!expected) continue;
        EXPECT_EQ(streamed->version, expected->version);
        EXPECT_EQ(streamed->duration, expected->duration);
        EXPECT_EQ(streamed->cursor, expected->cursor);
        EXPECT_EQ(streamed->clicks, expected->clicks);
    }
}

TEST(RecordingEventsCoding, EmptyRecordAndItsEncoding) {
    const RecordingEvents& empty = RecordingEvents::empty();
    EXPECT_EQ(empty.version, 1);
    EXPECT_EQ(empty.duration, 0);
    EXPECT_TRUE(empty.cursor.empty());
    EXPECT_TRUE(empty.clicks.empty());
    EXPECT_EQ(*empty.encodeFile(), R"({"clicks":[],"cursor":[],"duration":0,"version":1})");
}

TEST(RecordingEventsCoding, WrittenCompactAndReadBack) {
    const RecordingEvents events(3.5, {{0, 0.5, 0.5}, {0.016, 0.51, 0.5}}, {{1.25, 0.3, 0.7}});
    EXPECT_EQ(events.version, 1);
    const auto text = events.encodeFile();
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(text->find('\n'), std::string::npos);
    const auto back = RecordingEvents::decodeFile(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->duration, 3.5);
    EXPECT_EQ(back->cursor, events.cursor);
    EXPECT_EQ(back->clicks, events.clicks);

    const RecordingEvents broken(std::numeric_limits<double>::infinity(), {}, {});
    EXPECT_FALSE(broken.encodeFile().ok());
}

}  // namespace
}  // namespace lumivid
