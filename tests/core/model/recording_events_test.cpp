/*
 * Tests RecordingEvents, the log of pointer rows and click rows with a version and a duration.
 * decodeFile parses text strictly: version must be an integer, duration a number, and cursor and
 * clicks arrays of number arrays, while unknown keys are ignored. fromJson applies the same rules
 * to a parsed nlohmann document. readFile reads a file in pieces of a chosen size under a byte
 * limit. The tests check that these three readers give the same verdict and rows. A file that
 * cannot be read fails in the fileSystem domain, and damaged text fails in the lumivid domain.
 * encodeFile writes compact text and refuses non-finite numbers.
 */
#include "core/model/recording_events.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

namespace lumivid {
namespace {

using Rows = std::vector<RecordingEvents::Row>;

// version, cursor and clicks hold the expected contents only when reads is true. Their defaults
// are what most cases expect.
struct EventsCase {
    const char* name;
    const char* text;
    bool reads;
    int version = 1;
    Rows cursor = {};
    Rows clicks = {};
};

TEST(RecordingEventsCoding, StrictDecoding) {
    // Rows are kept at any length, even empty, and any integer version reads. A missing key, a
    // non-integral version, a null duration, a text in a row, or a row that is not an array
    // refuses the whole log.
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
        // The contents of a refused log are not checked, only the verdict.
        if (!events) continue;
        EXPECT_EQ(events->version, c.version) << c.name;
        EXPECT_EQ(events->cursor, c.cursor) << c.name;
        EXPECT_EQ(events->clicks, c.clicks) << c.name;
    }
}

// The file is read without building a document; the verdicts are those of the document
// decoder on the same text, for every shape a stored value can take.
TEST(RecordingEventsCoding, StreamingReaderAgreesWithTheDocumentDecoder) {
    // These texts cover every JSON type as version, duration and rows, and unknown keys holding
    // nested values. They also cover repeated keys, an overflowing 1e999, text after the object,
    // and empty input.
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
        // Parsing runs without exceptions, and a discarded document leaves expected empty, so the
        // streaming reader must refuse that text too.
        const auto document = nlohmann::json::parse(text, nullptr, false);
        std::optional<RecordingEvents> expected;
        if (!document.is_discarded()) {
            if (auto decoded = RecordingEvents::fromJson(document)) expected = std::move(*decoded);
        }
        const auto streamed = RecordingEvents::decodeFile(text);
        ASSERT_EQ(streamed.ok(), expected.has_value());
        if (!expected) continue;
        // On success, every field must match the document decoder's result, including whatever it
        // does with repeated keys.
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
    // The encoding is compact, with keys in alphabetical order.
    EXPECT_EQ(*empty.encodeFile(), R"({"clicks":[],"cursor":[],"duration":0,"version":1})");
}

TEST(RecordingEventsCoding, WrittenCompactAndReadBack) {
    // The three-argument constructor takes duration, cursor rows and click rows, and sets version
    // to 1.
    const RecordingEvents events(3.5, {{0, 0.5, 0.5}, {0.016, 0.51, 0.5}}, {{1.25, 0.3, 0.7}});
    EXPECT_EQ(events.version, 1);
    const auto text = events.encodeFile();
    ASSERT_TRUE(text.ok());
    // No newline in the text shows it is written compact.
    EXPECT_EQ(text->find('\n'), std::string::npos);
    const auto back = RecordingEvents::decodeFile(*text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back->duration, 3.5);
    EXPECT_EQ(back->cursor, events.cursor);
    EXPECT_EQ(back->clicks, events.clicks);

    // An infinite duration cannot be written as JSON, so encodeFile must fail.
    const RecordingEvents broken(std::numeric_limits<double>::infinity(), {}, {});
    EXPECT_FALSE(broken.encodeFile().ok());
}

// Where the desktop drew the pointer into the picture, the log says so, and every reader hears
// it alike; a log without the key, or with another value, is one whose pointer was not kept out.
TEST(RecordingEventsCoding, APointerDrawnIntoThePictureIsSaid) {
    // Only the Boolean true sets pointerInPicture, and only as an exact value, wherever the key
    // sits in the object. A text or an object counts as false.
    const struct {
        const char* text;
        bool inPicture;
    } cases[] = {
        {R"({"version":1,"duration":2,"cursor":[],"clicks":[],"pointerInPicture":true})", true},
        {R"({"pointerInPicture":true,"version":1,"duration":2,"cursor":[],"clicks":[]})", true},
        {R"({"version":1,"duration":2,"cursor":[],"clicks":[]})", false},
        {R"({"version":1,"duration":2,"cursor":[],"clicks":[],"pointerInPicture":false})", false},
        {R"({"version":1,"duration":2,"cursor":[],"clicks":[],"pointerInPicture":"yes"})", false},
        {R"({"version":1,"duration":2,"cursor":[],"clicks":[],"pointerInPicture":{"a":true}})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = RecordingEvents::decodeFile(c.text);
        ASSERT_TRUE(decoded.ok());
        EXPECT_EQ(decoded->pointerInPicture, c.inPicture);
        const auto fromDocument = RecordingEvents::fromJson(nlohmann::json::parse(c.text));
        ASSERT_TRUE(fromDocument.ok());
        EXPECT_EQ(fromDocument->pointerInPicture, c.inPicture);
        test::TempDir dir;
        test::writeFile(dir / "events.json", c.text);
        // A 1 MiB limit and 7-byte pieces make the file reader parse this flag across piece
        // boundaries.
        const auto read = RecordingEvents::readFile(dir / "events.json", 1 << 20, 7);
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(read->pointerInPicture, c.inPicture);
    }
    RecordingEvents events(2, {}, {});
    // With the flag false, the key is left out of the text. Set to true, it comes back true after
    // decoding.
    EXPECT_EQ(events.encodeFile()->find("pointerInPicture"), std::string::npos) << "written only when true";
    events.pointerInPicture = true;
    EXPECT_TRUE(RecordingEvents::decodeFile(*events.encodeFile())->pointerInPicture);
}

// A log of `rows` pointer rows and a click for every tenth, as the recorder writes it: long
// enough that its text spans many pieces of a read.
std::string recordedLog(int rows) {
    RecordingEvents events;
    // Rows are 1/60 s apart, so 3000 rows make a 50-second log with 300 clicks, one at every tenth
    // row.
    events.duration = rows / 60.0;
    for (int i = 0; i < rows; ++i) {
        const double t = i / 60.0;
        // The sine and cosine give each row long fractional numbers, so the text spans many
        // reading pieces.
        events.cursor.push_back({t, 0.5 + 0.4 * std::sin(t), 0.5 + 0.4 * std::cos(t * 1.3)});
        if (i % 10 == 0) events.clicks.push_back({t, 0.25, 1.0 / 3});
    }
    return *events.encodeFile();
}

// The file read a piece at a time gives what the whole text gives, whatever the pieces' size:
// pieces of one byte split every number, key and row.
TEST(RecordingEventsFile, ReadInPiecesAgreesWithTheWholeText) {
    const std::string log = recordedLog(3000);
    // Each text is read whole and from the file, and the two verdicts and results must match. This
    // holds for texts the whole-text decoder takes and for those it refuses.
    const std::string texts[] = {
        R"({"version": 1, "duration": 2, "cursor": [[0, 1, 2], [0.5]], "clicks": [[1, 0.5, 0.5, 9], []]})",
        // numbers of every form the reader takes
        R"({"version": 1, "duration": -0.0, "cursor": [[1e2, 1E-2, -3.5e+1], [12345678901234567890, -0, 0.1e-330]], "clicks": [[1.7976931348623157e308, 4.9e-324, 2]]})",
        R"({"version": 1, "duration": 2, "cursor": [[1e400]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[01]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[.5]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[NaN]], "clicks": []})",
        // damaged rows
        R"({"version": 1, "duration": 2, "cursor": [[0, 1, 2], [0, "1", 2]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[0, 1, 2],], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [[0, 1 2]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [[0, true, 2]]})",
        // garbage beside and inside the record
        R"({"notes": {"a": [[[[{"b": [1, "x", null]}]]]], "c": ""}]"}, "version": 1, "duration": 2, "cursor": [], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [], "clicks": [[3, "é"]]})",
        R"({"version": 1, "duration": 2, "cursor": [[1, 2, 3]], "clicks": [[{"t": 1}]]})",
        "{\"version\": 1, \"duration\": 2, \"cursor\": [], \"clicks\": [], \"x\": \"\xff\"}",
        R"(  {"version": 1, "duration": 2, "cursor": [], "clicks": []}  )",
        // read well by a general reader but not by a quick one: after rows were read, an escaped
        // or non-ASCII text, a number too long or out of the integers' range
        R"({"version": 1, "duration": 2, "cursor": [[1, 2, 3]], "clicks": [], "note": "caf\u00e9"})",
        "{\"version\": 1, \"duration\": 2, \"cursor\": [[1, 2, 3]], \"clicks\": [], \"note\": \"caf\xc3\xa9\"}",
        R"({"version": 1, "duration": 2, "cursor": [[1, 2, 3]], "clicks": [[0.)" + std::string(80, '0') +
            R"(1, 2, 3]]})",
        R"({"version": 1, "duration": 2, "cursor": [[-9223372036854775809, 18446744073709551616, 1e-400]], "clicks": []})",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [], "deep": )" + std::string(100000, '[') +
            std::string(100000, ']') + "}",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": [], "deep": )" + std::string(100000, '[') + "}",
        R"({"version": 1, "duration": 2, "cursor": [], "clicks": []}x)",
        // a recorded log whole, and cut short in a number, between rows and before its end
        log,
        log.substr(0, log.size() / 2),
        log.substr(0, log.find("],[", log.size() / 3) + 2),
        log.substr(0, log.size() - 1),
        "",
    };
    const test::TempDir dir;
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 120));
        test::writeFile(dir / "events.json", text);
        const auto whole = RecordingEvents::decodeFile(text);
        // A 1-byte piece splits every token. 7 bytes falls at uneven places. 64 KiB takes most
        // texts in a single read.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64 * 1024}}) {
            SCOPED_TRACE(piece);
            const auto read = RecordingEvents::readFile(dir / "events.json", 1 << 20, piece);
            ASSERT_EQ(read.ok(), whole.ok());
            if (!whole) {
                // A file that could be read but holds a bad log must fail in the lumivid domain,
                // not the fileSystem one.
                EXPECT_EQ(read.error().domain, ErrorDomain::lumivid) << "a damaged log, not a failed read";
                continue;
            }
            EXPECT_EQ(read->version, whole->version);
            EXPECT_EQ(read->duration, whole->duration);
            EXPECT_EQ(read->cursor, whole->cursor);
            EXPECT_EQ(read->clicks, whole->clicks);
        }
    }
}

// Small damage anywhere in a log (a character dropped, doubled or replaced by one that means
// something in JSON) gets the same verdict and rows from the file as from the whole text.
TEST(RecordingEventsFile, DamagedLogsReadAsTheWholeTextReads) {
    const std::string log =
        R"({"version":1,"duration":2.5,"cursor":[[0,0.5,0.25],[1e-3,-0.5,3]],"clicks":[[1.25,0.3,0.7]],"x":[{"a":null}]})";
    // These replacement characters each mean something in JSON, so a change is likely to alter the
    // structure, not just a value.
    const std::string marks = "[]{},:\"-.e0 tn\\";
    // The fixed seed makes every run try the same 400 damaged texts.
    std::mt19937 random(7);
    const test::TempDir dir;
    for (int i = 0; i < 400; ++i) {
        std::string text = log;
        const std::size_t at = random() % text.size();
        const char mark = marks[random() % marks.size()];
        // i % 3 cycles through dropping the character at the position, doubling it, and replacing
        // it with a random mark.
        switch (i % 3) {
            case 0: text.erase(at, 1); break;
            case 1: text.insert(at, 1, text[at]); break;
            default: text[at] = mark; break;
        }
        SCOPED_TRACE(text);
        test::writeFile(dir / "events.json", text);
        const auto whole = RecordingEvents::decodeFile(text);
        // A 5-byte piece splits most numbers and keys in this short log.
        const auto read = RecordingEvents::readFile(dir / "events.json", 1 << 20, 5);
        ASSERT_EQ(read.ok(), whole.ok());
        if (!whole) continue;
        EXPECT_EQ(read->version, whole->version);
        EXPECT_EQ(read->duration, whole->duration);
        EXPECT_EQ(read->cursor, whole->cursor);
        EXPECT_EQ(read->clicks, whole->clicks);
    }
}

// What cannot be read as a file is refused as such, before any of it is taken for a record.
TEST(RecordingEventsFile, RefusesWhatIsNoFileOrTooLarge) {
    const test::TempDir dir;
    const std::string text = R"({"version": 1, "duration": 2, "cursor": [], "clicks": []})";
    test::writeFile(dir / "events.json", text);
    std::filesystem::create_directory(dir / "folder");
    const struct {
        const char* name;
        std::filesystem::path path;
        std::uintmax_t limit;
    } cases[] = {
        {"missing", dir / "none.json", 1 << 20},
        {"a folder", dir / "folder", 1 << 20},
        {"one byte over the limit", dir / "events.json", text.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto read = RecordingEvents::readFile(c.path, c.limit);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().domain, ErrorDomain::fileSystem);
    }
    // A file exactly as large as the limit is read, so the limit includes itself.
    EXPECT_TRUE(RecordingEvents::readFile(dir / "events.json", text.size()).ok()) << "exactly at the limit";
}

}  // namespace
}  // namespace lumivid
