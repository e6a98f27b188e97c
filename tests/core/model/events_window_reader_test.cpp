#include "core/model/events_window_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace lumivid {
namespace {

// The first number of each row.
std::vector<double> timesOf(const EventRows& rows) {
    std::vector<double> times;
    for (const auto& row : rows) times.push_back(row.front());
    return times;
}

std::string logWith(const std::string& cursor, const std::string& clicks) {
    return R"({"version":1,"duration":10,"cursor":)" + cursor + R"(,"clicks":)" + clicks + "}";
}

// Pointer rows at 0, 1, … 9 s (in file order as listed) and clicks at 2, 5 and 8 s.
const std::string kTenRows =
    logWith("[[0,0,0],[1,0.1,0],[2,0.2,0],[3,0.3,0],[4,0.4,0],[5,0.5,0],[6,0.6,0],[7,0.7,0],[8,0.8,0],[9,0.9,0]]",
            "[[2,0.5,0.5],[5,0.5,0.5],[8,0.5,0.5]]");

struct WindowCase {
    const char* name;
    std::string log;
    EventsWindow window;
    std::vector<double> cursor;  // times of the pointer rows kept, in file order
    std::vector<double> clicks;
};

const WindowCase kWindowCases[] = {
    {"a span between rows: those inside and one neighbour either side", kTenRows, {{{3.5, 5.5}}, {}}, {3, 4, 5, 6}, {}},
    {"a span on one row", kTenRows, {{{4, 4}}, {}}, {3, 4, 5}, {}},
    {"before the first row: the first row only", kTenRows, {{{-5, -1}}, {}}, {0}, {}},
    {"after the last row: the last row only", kTenRows, {{{20, 30}}, {}}, {9}, {}},
    {"two spans sharing a neighbour keep it once", kTenRows, {{{1, 2}, {4, 5}}, {}}, {0, 1, 2, 3, 4, 5, 6}, {}},
    {"clicks inside their span, without neighbours", kTenRows, {{}, {{4, 6}}}, {}, {5}},
    {"clicks from several spans", kTenRows, {{}, {{1, 3}, {7.5, 8}}}, {}, {2, 8}},
    {"no spans keep nothing", kTenRows, {}, {}, {}},
    {"unsorted rows: the nearest below and above, in file order",
     logWith("[[5,0,0],[1,0,0],[4.2,0,0],[7,0,0],[3,0,0]]", "[]"),
     {{{4, 4.5}}, {}},
     {5, 4.2, 3},
     {}},
    {"rows without a time are dropped, short rows kept", logWith("[[],[4],[4.5,0.1,0.2]]", "[[]]"), {{{4, 5}}, {{0, 9}}},
     {4, 4.5}, {}},
};

TEST(EventsWindowReaderTest, KeepsTheRowsTheWindowAsksFor) {
    test::TempDir dir;
    for (const WindowCase& c : kWindowCases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.path() / "events.json";
        test::writeFile(file, c.log);
        const auto events = EventsWindowReader::read(file, c.window);
        ASSERT_TRUE(events.ok()) << events.error().describe();
        EXPECT_EQ(timesOf(events->cursor), c.cursor);
        EXPECT_EQ(timesOf(events->clicks), c.clicks);
        EXPECT_EQ(events->duration, 10);
    }
}

TEST(EventsWindowReaderTest, RowsKeepTheirFirstThreeNumbers) {
    test::TempDir dir;
    const auto file = dir.path() / "events.json";
    test::writeFile(file, logWith("[[1,0.25,0.75,9,9]]", "[[1,0.5,0.5,7]]"));
    const auto events = EventsWindowReader::read(file, {{{0, 2}}, {{0, 2}}});
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(events->cursor, EventRows({{1, 0.25, 0.75}}));
    EXPECT_EQ(events->clicks, EventRows({{1, 0.5, 0.5}}));
}

// The window reads the file as the full decoder judges it: a damaged row far from the window
// refuses the whole file all the same.
TEST(EventsWindowReaderTest, JudgesTheFileAsTheFullDecoderDoes) {
    const std::string cases[] = {
        kTenRows,
        logWith("[[0,0,0],[1,\"x\",0],[2,0,0]]", "[]"),
        logWith("[[0,0,0],[[1],0,0]]", "[]"),
        logWith("[[0,0,0]]", "[[1,0.5,null]]"),
        logWith("[[0,0,0]]", "{}"),
        logWith("[[0,0,0]]", "[5]"),
        R"({"version":1,"duration":10,"cursor":[]})",
        R"({"version":1.5,"duration":10,"cursor":[],"clicks":[]})",
        R"({"version":7,"duration":10,"cursor":[],"clicks":[],"extra":{"a":[[1,"b"]]}})",
        R"({"version":1,"duration":null,"cursor":[],"clicks":[]})",
        R"({"version":1,"duration":10,"cursor":[[1,2,3]],"clicks":[],"cursor":[[4,5,6]]})",
        R"({"version":1,"duration":10,"cursor":[[1,2,3]],"clicks":[]} trailing)",
        R"({"version":1,"duration":10,"cursor":[[1,2,3)",
        "[]",
        "",
    };
    test::TempDir dir;
    const auto file = dir.path() / "events.json";
    const EventsWindow everything{{{-1e9, 1e9}}, {{-1e9, 1e9}}};
    for (const std::string& log : cases) {
        SCOPED_TRACE(log);
        test::writeFile(file, log);
        const auto full = RecordingEvents::decodeFile(log);
        const auto windowed = EventsWindowReader::read(file, everything);
        ASSERT_EQ(windowed.ok(), full.ok());
        if (full.ok()) {
            EXPECT_EQ(windowed->version, full->version);
            EXPECT_EQ(windowed->cursor, full->cursor);
            EXPECT_EQ(windowed->clicks, full->clicks);
        }
    }
}

TEST(EventsWindowReaderTest, AMissingFileIsAnError) {
    test::TempDir dir;
    EXPECT_FALSE(EventsWindowReader::read(dir.path() / "events.json", {{{0, 1}}, {}}).ok());
}

// A log of many MB (pointer rows every millisecond for 10 minutes, a click a second) read for two
// seconds of it: the whole file goes through, and what the reader holds at any time stays the
// size of a chunk and the rows kept.
TEST(EventsWindowReaderTest, AHugeLogIsReadWithinAFixedFootprint) {
    test::TempDir dir;
    const auto file = dir.path() / "events.json";
    constexpr int kRows = 600'000;
    {
        std::ofstream out(file, std::ios::binary);
        out << R"({"version":1,"duration":600,"cursor":[)";
        char row[64];
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(row, sizeof row, "%s[%.3f,0.%04d,0.5]", i ? "," : "", i / 1000.0, i % 10000);
            out << row;
        }
        out << R"(],"clicks":[)";
        for (int s = 0; s < 600; ++s) out << (s ? "," : "") << "[" << s << ".5,0.5,0.5]";
        out << "]}";
    }
    const auto size = std::filesystem::file_size(file);
    EventsWindowReader::Footprint footprint;
    const auto events = EventsWindowReader::read(file, {{{300, 302}}, {{299, 302}}}, &footprint);
    ASSERT_TRUE(events.ok()) << events.error().describe();
    EXPECT_EQ(events->cursor.size(), 2001u + 2u);
    EXPECT_EQ(timesOf(events->clicks), (std::vector<double>{299.5, 300.5, 301.5}));
    EXPECT_EQ(footprint.bytesRead, size);
    // The file is some 12 MB; the rows kept are about 2000 of some 50 bytes each.
    EXPECT_LT(footprint.peakBytesHeld, EventsWindowReader::chunkBytes + 256u * 1024);
    EXPECT_GT(size, 30 * footprint.peakBytesHeld);
}

}  // namespace
}  // namespace lumivid
