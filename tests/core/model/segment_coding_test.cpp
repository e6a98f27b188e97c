/*
 * Tests for the segment and choice types: segment defaults, equality and hashing; the JSON coding
 * of zoom, cut and speed segments, which needs every key with the right type but keeps values as
 * stored; list reading, which drops only the elements it cannot read; and choices coded as exact,
 * case-sensitive texts, with their titles, case order and aspect ratios. Most expectations are
 * built by hand or compared after a round trip through `segmentToJson` and the matching
 * `...FromJson`, which returns an optional.
 */
#include "core/model/segment_coding.h"

#include <gtest/gtest.h>

#include <cmath>

namespace lumivid {
namespace {

using nlohmann::json;

// Parsed from lower-case text, while `segmentToJson` writes the upper-case form, so one fixed id
// serves both the writing and the reading checks.
const Uuid kSegmentId = *Uuid::parse("6f1d2c3b-4a59-4e68-9d7c-0b1a2f3e4d5c");

TEST(Segments, DefaultsGiveScaleTwoAndFreshIdentifiers) {
    const ZoomSegment a{.start = 1, .end = 3};
    const ZoomSegment b{.start = 1, .end = 3};
    EXPECT_EQ(a.scale, 2.0);
    EXPECT_EQ(SpeedSegment{}.rate, 2.0);
    EXPECT_NE(a.id, b.id);
    // Equality takes the id into account: two zooms with the same times and scale still differ
    // because each default-built segment has its own id.
    EXPECT_NE(a, b);
    ZoomSegment c = a;
    EXPECT_EQ(c, a);
    EXPECT_EQ(std::hash<ZoomSegment>{}(c), std::hash<ZoomSegment>{}(a));
    // Negative zero equals zero, so it must hash alike.
    CutSegment zero{kSegmentId, 0.0, 1.0}, negativeZero{kSegmentId, -0.0, 1.0};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<CutSegment>{}(zero), std::hash<CutSegment>{}(negativeZero));
}

TEST(SegmentCoding, WritesUpperCaseIdentifiersAndReadsBack) {
    // The braced order is id, start, end, then scale, as the checks on `scale` and the round trip
    // show.
    const ZoomSegment zoom{kSegmentId, 1.25, 4.5, 1.8};
    const json written = segmentToJson(zoom);
    EXPECT_EQ(written.at("id"), "6F1D2C3B-4A59-4E68-9D7C-0B1A2F3E4D5C");
    EXPECT_EQ(written.at("scale"), 1.8);
    EXPECT_EQ(zoomSegmentFromJson(written), zoom);

    const CutSegment cut{kSegmentId, 2, 3};
    // A cut is written with no `scale` key, since it has no value beyond id, start and end.
    EXPECT_FALSE(segmentToJson(cut).contains("scale"));
    EXPECT_EQ(cutSegmentFromJson(segmentToJson(cut)), cut);

    const SpeedSegment speed{kSegmentId, 5, 9, 3.5};
    EXPECT_EQ(segmentToJson(speed).at("rate"), 3.5);
    EXPECT_EQ(speedSegmentFromJson(segmentToJson(speed)), speed);
}

TEST(SegmentCoding, KeepsReversedAndOddValuesAsStored) {
    // Reading checks only the presence and type of each value: a start after its end and a
    // negative scale come back unchanged, the lower-case id is accepted, and the extra key "x" is
    // ignored.
    const auto zoom = zoomSegmentFromJson(
        json::parse(R"({"end": 1, "start": 5, "scale": -3, "id": "6f1d2c3b-4a59-4e68-9d7c-0b1a2f3e4d5c", "x": 1})"));
    ASSERT_TRUE(zoom.has_value());
    EXPECT_EQ(zoom->start, 5);
    EXPECT_EQ(zoom->end, 1);
    EXPECT_EQ(zoom->scale, -3);
    EXPECT_EQ(zoom->id, kSegmentId);
}

TEST(SegmentCoding, EveryKeyIsRequired) {
    const char* id = R"("id": "6F1D2C3B-4A59-4E68-9D7C-0B1A2F3E4D5C")";
    // Each text breaks exactly one rule; the last three replace the whole object with a missing
    // id, an array or null, and each must give nullopt rather than a partly filled segment.
    const std::string zoomCases[] = {
        std::string("{") + id + R"(, "start": 1, "end": 2})",                 // no scale
        std::string("{") + id + R"(, "start": 1, "end": 2, "scale": null})",  // null
        std::string("{") + id + R"(, "start": "1", "end": 2, "scale": 2})",   // start as text
        std::string("{") + id + R"(, "end": 2, "scale": 2})",                 // no start
        std::string("{") + id + R"(, "start": 1, "end": true, "scale": 2})",  // end as Boolean
        R"({"id": "not-a-uuid", "start": 1, "end": 2, "scale": 2})",
        R"({"id": 7, "start": 1, "end": 2, "scale": 2})",
        R"({"start": 1, "end": 2, "scale": 2})",
        R"([1, 2, 2])",
        R"(null)",
    };
    for (const auto& text : zoomCases) EXPECT_FALSE(zoomSegmentFromJson(json::parse(text)).has_value()) << text;

    EXPECT_FALSE(cutSegmentFromJson(json::parse(R"({"start": 1, "end": 2})")).has_value());
    // A speed segment needs `rate` in the same way a zoom needs `scale`; with `rate` present, even
    // at 1, it reads.
    EXPECT_FALSE(speedSegmentFromJson(json::parse(std::string("{") + id + R"(, "start": 1, "end": 2})")).has_value());
    EXPECT_TRUE(
        speedSegmentFromJson(json::parse(std::string("{") + id + R"(, "start": 1, "end": 2, "rate": 1})")).has_value());
}

// One element that cannot be read costs only itself.
TEST(SegmentCoding, AListSkipsOnlyWhatCannotBeRead) {
    const json good = segmentToJson(CutSegment{kSegmentId, 1, 2});
    json bad = good;
    bad.erase("id");
    EXPECT_EQ(segmentListFromJson<CutSegment>(json::array({good, good}))->size(), 2u);
    // `bad` lacks its id, and "x" and null are not objects; all three are dropped, and the two
    // good copies stay in their order.
    const auto mixed = segmentListFromJson<CutSegment>(json::array({bad, good, json("x"), nullptr, good}));
    ASSERT_TRUE(mixed.has_value());
    EXPECT_EQ(*mixed, (std::vector<CutSegment>{CutSegment{kSegmentId, 1, 2}, CutSegment{kSegmentId, 1, 2}}));
    // A lone object where an array belongs fails as a whole, which differs from the empty array
    // that gives an empty list.
    EXPECT_FALSE(segmentListFromJson<CutSegment>(good).has_value());
    EXPECT_TRUE(segmentListFromJson<CutSegment>(json::array())->empty());
}

TEST(ChoiceCoding, ValueTextsOnlyExactlyAndCaseSensitively) {
    // "Source" is the stored text for `original`; "source" in lower case and the unlisted "21:9"
    // both fail, as do a number or null in place of text.
    EXPECT_EQ(choiceFromJson<AspectRatio>(json("Source")), AspectRatio::original);
    EXPECT_EQ(choiceFromJson<AspectRatio>(json("9:16")), AspectRatio::tall);
    EXPECT_EQ(choiceFromJson<AspectRatio>(json("source")), std::nullopt);
    EXPECT_EQ(choiceFromJson<AspectRatio>(json("21:9")), std::nullopt);
    EXPECT_EQ(choiceFromJson<BackgroundKind>(json("Gradient")), std::nullopt);
    EXPECT_EQ(choiceFromJson<BackgroundKind>(json("wallpaper")), BackgroundKind::wallpaper);
    EXPECT_EQ(choiceFromJson<CamCorner>(json(0)), std::nullopt);
    EXPECT_EQ(choiceFromJson<CamShape>(json(nullptr)), std::nullopt);
    for (auto corner : allCases<CamCorner>()) EXPECT_EQ(choiceFromJson<CamCorner>(choiceToJson(corner)), corner);
    EXPECT_EQ(choiceToJson(AspectRatio::original), "Source");
}

TEST(ChoiceLists, LabelsOrderAndRatios) {
    // Titles are display labels separate from the stored texts: `wallpaper` is titled "Desktop"
    // but coded as "wallpaper".
    EXPECT_EQ(title(BackgroundKind::solid), "Colour");
    EXPECT_EQ(title(BackgroundKind::wallpaper), "Desktop");
    const auto corners = allCases<CamCorner>();
    EXPECT_EQ(corners.front(), CamCorner::topLeft);
    EXPECT_EQ(corners.back(), CamCorner::bottomRight);

    struct RatioCase {
        QSizeF source;
        double expected;
    };
    // The source ratio is width over height; a zero or NaN height falls back to 16:9, and a zero
    // width gives 0.
    const RatioCase cases[] = {
        {{1920, 1080}, 1920.0 / 1080.0},
        {{1920, 0}, 16.0 / 9.0},
        {{1920, std::nan("")}, 16.0 / 9.0},
        {{0, 1080}, 0.0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(ratio(AspectRatio::original, c.source), c.expected);
    // A fixed ratio ignores the source size: `tall` is 9:16, that is 9 / 16 = 0.5625, even for an
    // empty size.
    EXPECT_DOUBLE_EQ(ratio(AspectRatio::tall, {}), 0.5625);
}

}  // namespace
}  // namespace lumivid
