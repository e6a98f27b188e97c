/*
 * Tests a single Shot built directly by makeShot rather than by the storyboard. It covers the text
 * form of the kind, the mid point, the source and output lengths, the half-open contains() check,
 * and the caption, including its text under a locale whose decimal mark is a comma.
 */
#include "core/shots/shot.h"

#include <gtest/gtest.h>

#include <clocale>
#include <optional>
#include <string>

#include "shot_fixtures.h"
#include "support/comma_locale.h"

namespace lumivid {
namespace {

using test::kInf;
using test::kNaN;

// The number is fixed at 1 and the ids are left unset. Only times, kind, scale and rate vary
// between cases.
Shot makeShot(double start, double end, Shot::Kind kind = Shot::Kind::wide, double scale = 1.0, double rate = 1.0) {
    Shot shot;
    shot.number = 1;
    shot.start = start;
    shot.end = end;
    shot.kind = kind;
    shot.scale = scale;
    shot.rate = rate;
    return shot;
}

TEST(ShotKind, TextValues) {
    struct Case {
        const char* text;
        std::optional<Shot::Kind> kind;
    } cases[] = {
        {"wide", Shot::Kind::wide}, {"zoom", Shot::Kind::zoom}, {"cut", Shot::Kind::cut},
        {"Wide", std::nullopt},     {"", std::nullopt},         {"zoom ", std::nullopt},
    };
    for (const auto& c : cases) {
        // Parsing is exact and case-sensitive, so "Wide" and "zoom " are refused. Each accepted
        // text must come back unchanged from valueText.
        EXPECT_EQ(choiceFromText<Shot::Kind>(c.text), c.kind) << c.text;
        if (c.kind) {
            EXPECT_EQ(valueText(*c.kind), c.text);
        }
    }
    // allCases is expected to list wide first and cut last.
    const auto all = allCases<Shot::Kind>();
    EXPECT_EQ(all.front(), Shot::Kind::wide);
    EXPECT_EQ(all.back(), Shot::Kind::cut);
}

TEST(ShotDerived, MidLengthsAndOutputLength) {
    struct Case {
        const char* what;
        Shot shot;
        double mid, sourceDuration, outputDuration;
    } cases[] = {
        {"wide", makeShot(2, 5), 3.5, 3, 3},
        {"double speed", makeShot(4, 5, Shot::Kind::zoom, 2, 2), 4.5, 1, 0.5},
        {"half speed", makeShot(0, 1, Shot::Kind::wide, 1, 0.5), 0.5, 1, 2},
        {"cut", makeShot(3, 4, Shot::Kind::cut, 2, 2), 3.5, 1, 0},
        {"rate below a quarter", makeShot(0, 1, Shot::Kind::wide, 1, 0.1), 0.5, 1, 4},
        {"rate not a number", makeShot(0, 1, Shot::Kind::wide, 1, kNaN), 0.5, 1, 4},
        {"near the largest double", makeShot(1.5e308, 1.7e308), 1.6e308, 0.2e308, 0.2e308},
    };
    // Output length is source length divided by rate. Rates below 0.25, or NaN, play at 0.25, so 1
    // s lasts 4 s, and a cut lasts 0 at any rate. The mid point of 1.5e308 and 1.7e308 must not
    // overflow to infinity.
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.shot.mid(), c.mid) << c.what;
        EXPECT_DOUBLE_EQ(c.shot.sourceDuration(), c.sourceDuration) << c.what;
        EXPECT_DOUBLE_EQ(c.shot.outputDuration(), c.outputDuration) << c.what;
    }
}

TEST(ShotContains, HalfOpenWithMicrosecondSlack) {
    const Shot shot = makeShot(2, 5);
    struct Case {
        double t;
        bool inside;
    } cases[] = {
        {2.0, true},       {1.9999995, true},  {1.99999, false}, {3.0, true},
        {4.9999985, true}, {4.9999995, false}, {5.0, false},     {kNaN, false},
    };
    // The cases allow about a microsecond of slack before the start, so 1.9999995 is in and
    // 1.99999 is out. Near the end, 4.9999995 is already out. NaN is never inside.
    for (const auto& c : cases) EXPECT_EQ(shot.contains(c.t), c.inside) << c.t;
}

TEST(ShotCaption, KindScaleAndLength) {
    struct Case {
        Shot shot;
        const char* caption;
    } cases[] = {
        {makeShot(0, 10), "Wide · 10s"},
        {makeShot(2, 5, Shot::Kind::zoom, 2.0), "2.0× · 3.0s"},
        {makeShot(2, 5, Shot::Kind::zoom, 2.25, 2), "2.2× · 1.5s"},  // 2.25 is exact: ties to even
        {makeShot(2, 5, Shot::Kind::zoom, 1.46), "1.5× · 3.0s"},
        {makeShot(3, 4, Shot::Kind::cut, 2.0), "Cut · 1.0s"},
        {makeShot(0, 20, Shot::Kind::cut, 1, 4), "Cut · 20s"},  // the recording it removes
        {makeShot(0, 65, Shot::Kind::wide), "Wide · 1:05"},
        {makeShot(0, 1, Shot::Kind::zoom, kNaN), "nan× · 1.0s"},
    };
    // Scale is shown with one decimal, ties to even, followed by ×. The length is the output
    // length (3 s at rate 2 shows 1.5s), except for a cut, which shows its source length. 10 and
    // 20 s show as whole seconds, 3 s with one decimal, and 65 s as 1:05.
    for (const auto& c : cases) EXPECT_EQ(c.shot.caption(), c.caption);
    // A huge scale is written out in full rather than overflowing a buffer.
    EXPECT_EQ(makeShot(0, 1, Shot::Kind::zoom, 1e300).caption().size(), 301 + 2 + 6 + 4);
    // An infinite end gives a caption length of 0.0s, not inf.
    EXPECT_EQ(makeShot(0, kInf, Shot::Kind::wide).caption(), "Wide · 0.0s");
}

TEST(ShotCaption, SameTextUnderACommaLocale) {
    const test::CommaLocale comma;
    // Skips rather than fails where the comma locale cannot be set.
    if (!comma.active()) GTEST_SKIP() << comma.reason();
    EXPECT_EQ(makeShot(2, 5, Shot::Kind::zoom, 2.0).caption(), "2.0× · 3.0s");
}

}  // namespace
}  // namespace lumivid
