/*
 * Tests how ProjectSettings is coded to and from JSON and what its sameStructure compares. toJson
 * writes one key per field and fails when any number is NaN or infinite. fromJson refuses only a
 * value that is not an object. Otherwise it reads each key on its own: a missing, null or wrongly
 * typed value keeps the default, and a bad array element is skipped. Keys it does not know are
 * kept as text in unknownKeys, and the next toJson writes them back. sameStructure is checked to
 * follow the trims, cuts and speeds, and to ignore the look, the zooms and the splits.
 */
#include "core/model/project_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/model/segment_coding.h"

namespace lumivid {
namespace {

using nlohmann::json;

// kIdText is the same identifier as text, so JSON written by hand can carry an id that expected
// values name through kId.
const Uuid kId = *Uuid::parse("0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9");
constexpr const char* kIdText = "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9";

// A settings value with every field away from its default.
ProjectSettings edited() {
    ProjectSettings s;
    s.background = BackgroundKind::solid;
    s.gradientIndex = 7;
    s.solidHex = "#F3EFE8";
    s.wallpaperBlur = 12.5;
    s.padding = 0.045;
    s.cornerRadius = 10;
    s.shadow = 0.3;
    s.aspect = AspectRatio::original;
    s.showCursor = false;
    s.cursorSize = 2;
    s.cursorSmoothing = 0.1;
    s.clickRipple = false;
    // The first zoom uses kId and the other segments use random ids, so the round trip must carry
    // each id exactly.
    s.zooms = {ZoomSegment{kId, 1, 3.5, 1.8}, ZoomSegment{Uuid::random(), 5, 8, 2.4}};
    s.followCursor = false;
    s.trimStart = 0.4;
    s.trimEnd = 19.25;
    s.cuts = {CutSegment{Uuid::random(), 9, 10}};
    s.speeds = {SpeedSegment{Uuid::random(), 11, 14, 4}};
    s.splits = {2.5, 6.75};
    s.showCamera = false;
    s.camCorner = CamCorner::topLeft;
    s.camShape = CamShape::rounded;
    s.camSize = 0.3;
    return s;
}

TEST(ProjectSettingsCoding, RoundTripsEveryField) {
    const ProjectSettings original = edited();
    const auto encoded = original.toJson();
    ASSERT_TRUE(encoded.ok());
    // There is one key for each of the 23 fields set in edited, and nothing more, because
    // unknownKeys is left untouched.
    EXPECT_EQ(encoded->size(), 23u);
    const auto decoded = ProjectSettings::fromJson(*encoded);
    ASSERT_TRUE(decoded.ok());
    // Equality covers every field, including segment ids and the order of the splits, so the
    // decoded value must match all of them.
    EXPECT_EQ(*decoded, original);

    const auto defaults = ProjectSettings{}.toJson();
    ASSERT_TRUE(defaults.ok());
    EXPECT_EQ(defaults->size(), 22u);  // no trimEnd
    EXPECT_EQ(ProjectSettings::fromJson(*defaults).value(), ProjectSettings{});
}

// The expected decoding is built by applying expect to a default ProjectSettings, so a case names
// only the fields that should change.
struct LenientCase {
    const char* name;
    std::string json;
    std::function<void(ProjectSettings&)> expect;  // applied to the defaults
};

TEST(ProjectSettingsCoding, DecodesKeyByKeyWithDefaults) {
    // This zoom has all four keys and decodes to ZoomSegment{kId, 1, 3, 1.5}; zoomWithoutId lacks
    // its id, so it is dropped.
    const std::string zoom = std::string(R"({"id": ")") + kIdText + R"(", "start": 1, "end": 3, "scale": 1.5})";
    const std::string zoomWithoutId = R"({"start": 4, "end": 6, "scale": 2})";
    // Across these cases, a value of the wrong kind (text for a number, a number for a Boolean, a
    // choice title instead of its stored text) leaves the default. gradientIndex takes a
    // whole-valued number like 4.0 but not 2.5 or 1e12. No range is checked: 99, -1 and ±1e300
    // load as written.
    const LenientCase cases[] = {
        {"empty object gives the defaults", "{}", [](ProjectSettings&) {}},
        {"trimEnd null", R"({"trimEnd": null})", [](ProjectSettings&) {}},
        {"trimEnd as text", R"({"trimEnd": "12.5"})", [](ProjectSettings&) {}},
        {"trimEnd number", R"({"trimEnd": 12.5})", [](ProjectSettings& s) { s.trimEnd = 12.5; }},
        {"aspect Source", R"({"aspect": "Source"})", [](ProjectSettings& s) { s.aspect = AspectRatio::original; }},
        {"aspect naming no case", R"({"aspect": "21:9"})", [](ProjectSettings&) {}},
        {"one valid zoom", R"({"zooms": [)" + zoom + "]}",
         [](ProjectSettings& s) {
             s.zooms = {ZoomSegment{kId, 1, 3, 1.5}};
         }},
        {"a zoom without id is skipped, the others kept",
         R"({"zooms": [)" + zoomWithoutId + "," + zoom + "," + zoomWithoutId + "]}",
         [](ProjectSettings& s) {
             // The two id-less zooms around the valid one are skipped, and the valid one is kept
             // rather than the whole array being refused.
             s.zooms = {ZoomSegment{kId, 1, 3, 1.5}};
         }},
        {"gradientIndex 2.5", R"({"gradientIndex": 2.5})", [](ProjectSettings&) {}},
        {"gradientIndex 99", R"({"gradientIndex": 99})", [](ProjectSettings& s) { s.gradientIndex = 99; }},
        {"gradientIndex 4.0", R"({"gradientIndex": 4.0})", [](ProjectSettings& s) { s.gradientIndex = 4; }},
        {"gradientIndex beyond int", R"({"gradientIndex": 1e12})", [](ProjectSettings&) {}},
        {"padding as text keeps the others", R"({"padding": "0.2", "shadow": 0.1, "camSize": 0.5})",
         [](ProjectSettings& s) {
             s.shadow = 0.1;
             s.camSize = 0.5;
         }},
        {"negative padding loads as is", R"({"padding": -1})", [](ProjectSettings& s) { s.padding = -1; }},
        {"Boolean given as a number", R"({"showCursor": 0, "clickRipple": false})",
         [](ProjectSettings& s) { s.clickRipple = false; }},
        {"number given as a Boolean", R"({"cornerRadius": true})", [](ProjectSettings&) {}},
        {"a split that is text is skipped", R"({"splits": [1, "2", 3]})",
         [](ProjectSettings& s) {
             // Only the text element is dropped; the numbers on either side stay in their order.
             s.splits = {1, 3};
         }},
        {"splits kept unsorted", R"({"splits": [5, 1]})",
         [](ProjectSettings& s) {
             s.splits = {5, 1};
         }},
        {"zooms not an array", R"({"zooms": {}})", [](ProjectSettings&) {}},
        {"reversed cut loads as is", std::string(R"({"cuts": [{"id": ")") + kIdText + R"(", "start": 9, "end": 2}]})",
         [](ProjectSettings& s) {
             // A cut whose start comes after its end is kept as written; decoding does not reorder
             // or drop it.
             s.cuts = {CutSegment{kId, 9, 2}};
         }},
        {"trimEnd before trimStart", R"({"trimStart": 8, "trimEnd": 3})",
         [](ProjectSettings& s) {
             s.trimStart = 8;
             s.trimEnd = 3;
         }},
        {"choice titles are not value texts",
         R"({"background": "Colour", "camCorner": "Top left", "camShape": "rounded"})",
         [](ProjectSettings& s) { s.camShape = CamShape::rounded; }},
        {"null values take defaults", R"({"solidHex": null, "wallpaperBlur": null, "speeds": null})",
         [](ProjectSettings&) {}},
        {"unknown keys kept aside", R"({"future": [1, 2], "solidHex": "#000000"})",
         [](ProjectSettings& s) {
             s.solidHex = "#000000";
             // unknownKeys holds compact JSON of just the unrecognised keys. solidHex is read into
             // its field and does not appear there.
             s.unknownKeys = R"({"future":[1,2]})";
         }},
        {"huge numbers kept", R"({"cursorSize": 1e300, "trimStart": -1e300})",
         [](ProjectSettings& s) {
             s.cursorSize = 1e300;
             s.trimStart = -1e300;
         }},
    };
    // Each case decodes a freshly parsed text and compares the whole value, so a field that was
    // meant to stay default is checked as well.
    for (const auto& c : cases) {
        ProjectSettings expected;
        c.expect(expected);
        const auto decoded = ProjectSettings::fromJson(json::parse(c.json));
        ASSERT_TRUE(decoded.ok()) << c.name;
        EXPECT_EQ(*decoded, expected) << c.name;
    }
}

// A newer version's keys survive a load and a save unchanged, and never override a known key.
TEST(ProjectSettingsCoding, UnknownKeysRoundTrip) {
    // The unknown keys hold a nested object and a plain string, so both shapes must survive
    // decoding and encoding.
    const json stored = json::parse(R"({"padding": 0.1, "future": {"glow": [1, 2]}, "zz": "last"})");
    const auto decoded = ProjectSettings::fromJson(stored);
    ASSERT_TRUE(decoded.ok());
    const auto encoded = decoded->toJson();
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded->at("future"), stored.at("future"));
    EXPECT_EQ(encoded->at("zz"), "last");
    EXPECT_EQ(encoded->at("padding"), 0.1);
    // A second decode of the written object gives the same value, so unknown keys stay stable over
    // repeated saves.
    EXPECT_EQ(ProjectSettings::fromJson(*encoded).value(), *decoded);

    ProjectSettings clash;
    // The stored unknown text names a known key. toJson must write the field's own value (the
    // default padding), not the 9.
    clash.unknownKeys = R"({"padding": 9})";
    EXPECT_EQ(clash.toJson()->at("padding"), ProjectSettings{}.padding);
}

TEST(ProjectSettingsCoding, FailsOnlyWhenNotAnObject) {
    // A string whose text looks like an object ("{}") is still refused, because only the parsed
    // value's type counts.
    for (const char* text : {"null", "[]", "3", "\"{}\"", "true"})
        EXPECT_FALSE(ProjectSettings::fromJson(json::parse(text)).ok()) << text;
}

TEST(ProjectSettingsCoding, EncodingLeavesOutAnUnsetTrimEndAndRefusesNonFiniteNumbers) {
    ProjectSettings s;
    // An unset trimEnd is left out of the written object rather than written as null; once set, it
    // is written as a number.
    EXPECT_FALSE(s.toJson()->contains("trimEnd"));
    s.trimEnd = 4;
    EXPECT_EQ(s.toJson()->at("trimEnd"), 4.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each breaker puts a NaN or an infinity in a different place: a plain field, the optional
    // trimEnd, inside a segment, and in the splits list. toJson must fail for every one.
    const std::function<void(ProjectSettings&)> breakers[] = {
        [&](ProjectSettings& v) { v.padding = nan; },
        [&](ProjectSettings& v) { v.trimEnd = inf; },
        [&](ProjectSettings& v) { v.zooms = {ZoomSegment{.start = 0, .end = inf}}; },
        [&](ProjectSettings& v) { v.speeds = {SpeedSegment{.start = 0, .end = 1, .rate = nan}}; },
        [&](ProjectSettings& v) {
            v.splits = {1, -inf};
        },
    };
    for (const auto& breakIt : breakers) {
        ProjectSettings broken;
        breakIt(broken);
        EXPECT_FALSE(broken.toJson().ok());
    }
}

// change is applied to a copy of edited(); same says whether sameStructure should still hold
// between that copy and the original.
struct StructureCase {
    const char* name;
    std::function<void(ProjectSettings&)> change;
    bool same;
};

TEST(ProjectSettings, SameStructureComparesOnlyTheTimeline) {
    const ProjectSettings base = edited();
    // In these cases, padding, zooms, splits, aspect and camera leave the structure the same.
    // trimStart, the presence of trimEnd, a cut's id and a speed's rate each change it.
    const StructureCase cases[] = {
        {"padding", [](ProjectSettings& s) { s.padding = 0.2; }, true},
        {"zooms", [](ProjectSettings& s) { s.zooms.clear(); }, true},
        {"splits", [](ProjectSettings& s) { s.splits.push_back(12); }, true},
        {"aspect and camera",
         [](ProjectSettings& s) {
             s.aspect = AspectRatio::square;
             s.camSize = 0.1;
         },
         true},
        {"trimStart", [](ProjectSettings& s) { s.trimStart = 1; }, false},
        {"trimEnd unset", [](ProjectSettings& s) { s.trimEnd.reset(); }, false},
        {"cut with a new identifier", [](ProjectSettings& s) { s.cuts[0].id = Uuid::random(); }, false},
        {"speed rate", [](ProjectSettings& s) { s.speeds[0].rate = 3; }, false},
    };
    for (const auto& c : cases) {
        ProjectSettings changed = base;
        c.change(changed);
        // The check runs in both directions, so sameStructure has to be symmetric for every case.
        EXPECT_EQ(changed.sameStructure(base), c.same) << c.name;
        EXPECT_EQ(base.sameStructure(changed), c.same) << c.name;
    }
    ProjectSettings unset, set;
    set.trimEnd = 5;
    // An unset trimEnd differs from a set one even between two otherwise default values.
    EXPECT_FALSE(unset.sameStructure(set));
    EXPECT_TRUE(unset.sameStructure(ProjectSettings{}));
}

}  // namespace
}  // namespace lumivid
