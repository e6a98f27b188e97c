#include "core/model/project_info.h"

#include "core/common/json_helpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumivid {
namespace {

using namespace std::chrono;
using nlohmann::json;

const system_clock::time_point kInfoCreated = sys_days{2024y / March / 5} + 14h + 7min + 9s;

ProjectInfo storedInfo() {
    ProjectInfo info;
    info.name = "Checkout flow";
    info.created = kInfoCreated;
    info.duration = 42.5;
    info.width = 2880;
    info.height = 1800;
    info.hasCamera = true;
    info.cameraOffset = 0.125;
    info.hasAudio = true;
    info.settings.trimEnd = 40;
    info.settings.zooms = {ZoomSegment{*Uuid::parse("6F1D2C3B-4A59-4E68-9D7C-0B1A2F3E4D5C"), 4, 6.8, 2}};
    return info;
}

TEST(ProjectInfoCoding, SavedRecordReadsBackEqual) {
    const ProjectInfo info = storedInfo();
    const auto bytes = info.encodeFile();
    ASSERT_TRUE(bytes.ok());
    const auto back = ProjectInfo::decodeFile(*bytes);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, info);
}

TEST(ProjectInfoCoding, AFractionOfASecondIsLostOnWriting) {
    ProjectInfo info = storedInfo();
    info.created = kInfoCreated + 750ms;
    const auto back = ProjectInfo::decodeFile(*info.encodeFile());
    ASSERT_TRUE(back.ok());
    EXPECT_NE(*back, info);
    EXPECT_EQ(back->created, kInfoCreated);
}

TEST(ProjectInfoCoding, FileIsPrettyWithSortedKeysAtEveryLevel) {
    const auto bytes = storedInfo().encodeFile();
    ASSERT_TRUE(bytes.ok());
    const std::string& text = *bytes;
    // The record's own keys, in the order a sorted writer gives them.
    const char* order[] = {"\n  \"cameraOffset\": 0.125,",
                           "\n  \"created\": \"2024-03-05T14:07:09Z\",",
                           "\n  \"duration\": 42.5,",
                           "\n  \"hasAudio\": true,",
                           "\n  \"hasCamera\": true,",
                           "\n  \"height\": 1800,",
                           "\n  \"name\": \"Checkout flow\",",
                           "\n  \"settings\": {",
                           "\n  \"width\": 2880\n}"};
    std::size_t last = 0;
    for (const char* key : order) {
        const auto at = text.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key;
        last = at;
    }
    // Nested objects are sorted and indented too; whole numbers carry no fraction.
    EXPECT_NE(text.find("\n    \"aspect\": \"16:9\",\n    \"background\": \"gradient\","), std::string::npos);
    EXPECT_NE(text.find("\"wallpaperBlur\": 40,\n"), std::string::npos);
    EXPECT_NE(text.find("\"trimEnd\": 40,"), std::string::npos);
    EXPECT_NE(text.find("\n        \"end\": 6.8,\n        \"id\": \"6F1D2C3B-4A59-4E68-9D7C-0B1A2F3E4D5C\","),
              std::string::npos);
    EXPECT_EQ(text.front(), '{');
    EXPECT_EQ(text.back(), '}');
}

TEST(ProjectInfoCoding, NonFiniteNumbersCannotBeSaved) {
    ProjectInfo info = storedInfo();
    info.duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(info.encodeFile().ok());
    info = storedInfo();
    info.settings.padding = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(info.encodeFile().ok());
    // Inside each segment list too, which is written apart from the rest.
    const Uuid id = *Uuid::parse("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& spoil : std::vector<std::function<void(ProjectSettings&)>>{
             [&](ProjectSettings& s) { s.zooms.push_back(ZoomSegment{id, 1, 2, nan}); },
             [&](ProjectSettings& s) { s.cuts.push_back(CutSegment{id, nan, 2}); },
             [&](ProjectSettings& s) { s.speeds.push_back(SpeedSegment{id, 1, 2, -std::numeric_limits<double>::infinity()}); },
         }) {
        info = storedInfo();
        spoil(info.settings);
        const auto bytes = info.encodeFile();
        ASSERT_FALSE(bytes.ok());
        EXPECT_EQ(bytes.error().message, "The settings hold a number that is not finite.");
    }
}

// The file is written with its segment lists straight from the settings, not through a tree of
// their values: it must hold exactly what the tree gives, whatever the lists hold.
TEST(ProjectInfoCoding, TheFileIsTheRecordsTreeAsText) {
    const Uuid id = *Uuid::parse("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
    const auto with = [](const std::function<void(ProjectSettings&)>& change) {
        ProjectInfo info = storedInfo();
        change(info.settings);
        return info;
    };
    const ProjectInfo cases[] = {
        with([](ProjectSettings& s) { s.zooms.clear(); }),
        with([&](ProjectSettings& s) {
            s.cuts = {CutSegment{id, 1.25, 2}};
            s.speeds = {SpeedSegment{id, 3, 4.5, 0.5}, SpeedSegment{id, 5, 7, 2}};
        }),
        with([&](ProjectSettings& s) {
            for (int i = 0; i < 50; ++i) s.zooms.push_back(ZoomSegment{id, i * 0.1, i * 0.1 + 0.05, 1 + i / 7.0});
        }),
        // Unknown keys beside the lists, one of them a list's own name: the list wins, as ever.
        with([](ProjectSettings& s) { s.unknownKeys = R"({"zooms":[1],"zzz":{"deep":[true,null]},"aaa":"x"})"; }),
    };
    for (const ProjectInfo& info : cases) {
        const auto tree = info.toJson();
        ASSERT_TRUE(tree.ok());
        const auto file = info.encodeFile();
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(*file, *writeJson(*tree, JsonLayout::pretty));
        const auto back = ProjectInfo::decodeFile(*file);
        ASSERT_TRUE(back.ok());
        EXPECT_EQ(back->settings.zooms, info.settings.zooms);
        EXPECT_EQ(back->settings.cuts, info.settings.cuts);
        EXPECT_EQ(back->settings.speeds, info.settings.speeds);
    }
}

// A well-formed record with one key replaced, removed (null json) or added.
std::string recordWith(const std::string& key, const json& value, bool remove = false) {
    json record = json::parse(*storedInfo().encodeFile());
    if (remove)
        record.erase(key);
    else
        record[key] = value;
    return record.dump();
}

struct StrictCase {
    const char* name;
    std::string text;
    bool loads;
};

TEST(ProjectInfoCoding, RecordIsReadStrictly) {
    const StrictCase cases[] = {
        {"the record as written", recordWith("name", "Checkout flow"), true},
        {"created with milliseconds", recordWith("created", "2024-03-05T14:07:09.123Z"), false},
        {"created with an offset", recordWith("created", "2024-03-05T14:07:09+00:00"), false},
        {"created as a number", recordWith("created", 731513229), false},
        {"no hasAudio", recordWith("hasAudio", nullptr, true), false},
        {"hasAudio null", recordWith("hasAudio", nullptr), false},
        {"hasCamera as a number", recordWith("hasCamera", 1), false},
        {"width as text", recordWith("width", "2880"), false},
        {"name as a number", recordWith("name", 5), false},
        {"no cameraOffset", recordWith("cameraOffset", nullptr, true), false},
        {"extra top-level key", recordWith("thumbnail", "x.png"), true},
        {"settings empty", recordWith("settings", json::object()), true},
        {"settings null", recordWith("settings", nullptr), false},
        {"settings array", recordWith("settings", json::array()), false},
        {"settings with a bad key", recordWith("settings", json{{"padding", "wide"}}), true},
        {"not an object", "[]", false},
        {"empty file", "", false},
        {"half-written file", recordWith("name", "x").substr(0, 60), false},
        {"trailing garbage", recordWith("name", "x") + "}", false},
        {"number out of range", R"({"duration": 1e999})", false},
        // Lengths and sizes no recording has: the reel is measured again from its movie.
        {"a length of a billion seconds", recordWith("duration", 1e9), false},
        {"a length of 1.7e12 seconds", recordWith("duration", 1.7e12), false},
        {"a negative length", recordWith("duration", -5), false},
        {"a length of a week", recordWith("duration", 7 * 24 * 3600.0), true},
        {"a width of 1e300", recordWith("width", 1e300), false},
        {"a negative height", recordWith("height", -1080), false},
        {"an 8192 pixel square", recordWith("width", 8192), true},
    };
    for (const auto& c : cases) EXPECT_EQ(ProjectInfo::decodeFile(c.text).ok(), c.loads) << c.name;
}

// Keys of a newer version, at the top and inside the settings, come back out of a save.
TEST(ProjectInfoCoding, UnknownKeysSurviveASave) {
    json record = json::parse(recordWith("thumbnail", "x.png"));
    record["settings"]["glow"] = 0.4;
    const auto info = ProjectInfo::decodeFile(record.dump());
    ASSERT_TRUE(info.ok());
    const auto bytes = info->encodeFile();
    ASSERT_TRUE(bytes.ok());
    const json saved = json::parse(*bytes);
    EXPECT_EQ(saved.at("thumbnail"), "x.png");
    EXPECT_EQ(saved.at("settings").at("glow"), 0.4);
    EXPECT_EQ(ProjectInfo::decodeFile(*bytes).value(), *info);
}

TEST(ProjectInfoCoding, TheReelsMoviesAreAnOptionalList) {
    // An entry as a render writes it: the movie's path and what tells that very file, written from
    // that very reel folder. The numbers are the largest each may be, which a double would round.
    constexpr std::uint64_t kLargest = std::numeric_limits<std::uint64_t>::max();
    constexpr std::int64_t kLatest = std::numeric_limits<std::int64_t>::max();
    const json written = {{"path", "/v/Demo 3.mp4"},  {"device", kLargest},     {"inode", kLargest - 1},
                          {"size", 9007199254740993u}, {"modifiedNanoseconds", kLatest},
                          {"reelDevice", 66306u},      {"reelInode", kLargest - 2}};
    const RenderedMovie identified{"/v/Demo 3.mp4",
                                   RenderedMovie::Identity{kLargest, kLargest - 1, 9007199254740993u, kLatest, 66306u,
                                                           kLargest - 2}};
    json noInode = written;
    noInode.erase("inode");
    json fractionalSize = written;
    fractionalSize["size"] = 2.5;
    json modifiedBeyond = written;
    modifiedBeyond["modifiedNanoseconds"] = kLargest;
    const RenderedMovie pathAlone{"/v/Demo 3.mp4", std::nullopt};
    const struct {
        const char* what;
        json stored;  // "renderedMovies" as stored; null for none
        std::vector<RenderedMovie> read;
        bool savedAsStored;  // a save writes the list back as it was
    } cases[] = {
        {"an older file", nullptr, {}, false},
        {"two movies of an older version",
         json::array({"/v/Demo.mp4", "/v/Demo 2.gif"}),
         {{"/v/Demo.mp4", std::nullopt}, {"/v/Demo 2.gif", std::nullopt}},
         true},
        {"a movie a render wrote, beside an older entry",
         json::array({"/v/Demo.mp4", written}),
         {{"/v/Demo.mp4", std::nullopt}, identified},
         true},
        {"not a list", json("Demo.mp4"), {}, false},
        {"odd entries", json::array({1, "", "/v/Demo.mp4", nullptr, json::object(), json{{"path", ""}}}),
         {{"/v/Demo.mp4", std::nullopt}}, false},
        {"an identity without its inode", json::array({noInode}), {pathAlone}, false},
        {"an identity with a size that is no whole number", json::array({fractionalSize}), {pathAlone}, false},
        {"an identity with a time beyond its range", json::array({modifiedBeyond}), {pathAlone}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json record = json::parse(recordWith("thumbnail", "x.png"));
        if (!c.stored.is_null()) record["renderedMovies"] = c.stored;
        const auto info = ProjectInfo::decodeFile(record.dump());
        ASSERT_TRUE(info.ok());
        EXPECT_EQ(info->renderedMovies, c.read);
        const json saved = json::parse(info->encodeFile().value());
        // Written only when there is a movie: an older file saves as it was.
        EXPECT_EQ(saved.contains("renderedMovies"), !c.read.empty());
        if (c.savedAsStored) {
            EXPECT_EQ(saved.at("renderedMovies"), c.stored);
        }
        EXPECT_EQ(saved.at("thumbnail"), "x.png");
        EXPECT_EQ(ProjectInfo::decodeFile(saved.dump()).value(), *info);
    }
}

// Whether the camera switched on was found is kept only when it was not: an older record (or
// one of a recording made without the camera) reads and saves as it was.
TEST(ProjectInfoCoding, ACameraNotFoundIsKeptOnlyWhenSo) {
    const struct {
        const char* what;
        json stored;  // "cameraNotFound" as stored; null for none
        bool read;
    } cases[] = {
        {"an older file", nullptr, false},
        {"a camera not found", true, true},
        {"stored false by hand", false, false},
        {"not a Boolean", json("yes"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        json record = json::parse(recordWith("thumbnail", "x.png"));
        if (!c.stored.is_null()) record["cameraNotFound"] = c.stored;
        const auto info = ProjectInfo::decodeFile(record.dump());
        ASSERT_TRUE(info.ok()) << info.error().describe();
        EXPECT_EQ(info->cameraNotFound, c.read);
        const json saved = json::parse(info->encodeFile().value());
        EXPECT_EQ(saved.contains("cameraNotFound"), c.read);
        EXPECT_EQ(saved.at("thumbnail"), "x.png");
        EXPECT_EQ(ProjectInfo::decodeFile(saved.dump()).value(), *info);
    }
}

// One value another program wrote that no double holds, or text where a number belongs, costs
// that key alone: inside the settings it falls back to its default and the record reads; at the
// top it fails the strict record, and the record read key by key names it and keeps the rest
// (the settings above all) for the library to repair from the movie.
TEST(ProjectInfoCoding, OneBadNumberCostsThatKeyAlone) {
    ProjectInfo stored = storedInfo();
    stored.settings.padding = 0.3;
    stored.settings.gradientIndex = 4;
    stored.settings.splits = {1.5, 3};
    stored.settings.zooms.push_back(ZoomSegment{*Uuid::parse("7A2E3D4C-5B6A-4F79-8E8D-1C2B3A4F5E6D"), 10, 12, 3});
    stored.renderedMovies = {RenderedMovie{"/v/Checkout flow.mp4", std::nullopt}};
    stored.unknownKeys = R"({"thumbnail":"x.png"})";
    const json storedRecord = json::parse(*stored.encodeFile());
    const ProjectSettings defaults;

    struct Case {
        const char* name;
        std::function<void(json& record, const json& marker)> place;  // puts the marker where the bad value goes
        std::function<void(ProjectInfo& expected)> lost;              // what the bad value costs
        const char* unread = nullptr;                                 // the top-level key that does not read
    };
    const Case cases[] = {
        {"a number in the settings", [](json& r, const json& m) { r["settings"]["padding"] = m; },
         [&](ProjectInfo& e) { e.settings.padding = defaults.padding; }},
        {"a whole number in the settings", [](json& r, const json& m) { r["settings"]["gradientIndex"] = m; },
         [&](ProjectInfo& e) { e.settings.gradientIndex = defaults.gradientIndex; }},
        {"the end of the trim", [](json& r, const json& m) { r["settings"]["trimEnd"] = m; },
         [](ProjectInfo& e) { e.settings.trimEnd.reset(); }},
        {"a whole list in the settings", [](json& r, const json& m) { r["settings"]["splits"] = m; },
         [](ProjectInfo& e) { e.settings.splits.clear(); }},
        {"an element of a list of numbers", [](json& r, const json& m) { r["settings"]["splits"][0] = m; },
         [](ProjectInfo& e) { e.settings.splits = {3}; }},
        {"a number of a zoom", [](json& r, const json& m) { r["settings"]["zooms"][1]["start"] = m; },
         [](ProjectInfo& e) { e.settings.zooms.pop_back(); }},
        {"the length", [](json& r, const json& m) { r["duration"] = m; }, [](ProjectInfo& e) { e.duration = 0; },
         "duration"},
        {"the width", [](json& r, const json& m) { r["width"] = m; }, [](ProjectInfo& e) { e.width = 0; }, "width"},
        {"the camera's offset", [](json& r, const json& m) { r["cameraOffset"] = m; },
         [](ProjectInfo& e) { e.cameraOffset = 0; }, "cameraOffset"},
    };
    const char* badValues[] = {"1e400", "-1e400", R"("twelve")"};
    const std::string marker = "@bad value@";
    for (const Case& c : cases) {
        for (const char* bad : badValues) {
            SCOPED_TRACE(std::string(c.name) + " of " + bad);
            json record = storedRecord;
            c.place(record, marker);
            std::string text = record.dump(2);
            text.replace(text.find('"' + marker + '"'), marker.size() + 2, bad);
            ProjectInfo expected = stored;
            c.lost(expected);

            const auto salvaged = ProjectInfo::salvageFile(text);
            ASSERT_TRUE(salvaged.ok()) << salvaged.error().describe();
            EXPECT_EQ(salvaged->info, expected);
            std::vector<std::string> unread;
            for (const auto& key : salvaged->unread) unread.push_back(key.key);
            EXPECT_EQ(unread, c.unread ? std::vector<std::string>{c.unread} : std::vector<std::string>{});

            const auto decoded = ProjectInfo::decodeFile(text);
            ASSERT_EQ(decoded.ok(), c.unread == nullptr);
            if (decoded) {
                EXPECT_EQ(*decoded, expected);
            }
        }
    }
}

TEST(ProjectInfoCoding, ReadsTheDemoRecordersForm) {
    // Keys in another order, other white space, empty settings.
    const std::string text = R"({
        "settings" : {},
        "width" : 1440, "height" : 900.0,
        "name" : "Demo", "hasAudio" : false, "hasCamera" : false,
        "cameraOffset" : 0, "duration" : 12, "created" : "2025-01-02T03:04:05Z"
    })";
    const auto info = ProjectInfo::decodeFile(text);
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->name, "Demo");
    EXPECT_EQ(info->height, 900);
    EXPECT_EQ(info->settings, ProjectSettings{});
    EXPECT_TRUE(info->settings.zooms.empty());
}

}  // namespace
}  // namespace lumivid
