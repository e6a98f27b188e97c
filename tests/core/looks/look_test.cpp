/*
 * Tests the table of Looks, the presets that set a project's backdrop and frame. The tests check
 * the table's fixed order and names, exact-name lookup, and that `applied` and `apply` change only
 * the backdrop and frame fields. They also check that `current` tells from settings alone which
 * Look, if any, they show, allowing a small tolerance on padding and ignoring the colour's case.
 * Finally they check that applying any Look to any start makes `current` find that same Look
 * again.
 */
#include "core/looks/look.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace lumivid {
namespace {

// Stands for a frame value that is not a number: such settings must match no Look, and as a start
// value applying a Look must overwrite it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Turns the optional result into one string, with "none" for no match, so every case compares
// against a plain name.
std::string currentName(const ProjectSettings& settings) {
    const auto look = Look::current(settings);
    return look ? look->name : std::string("none");
}

// Only the three frame values change; the backdrop keeps its defaults, which is why frame(0, 0, 0)
// is the gradient case for Bare.
ProjectSettings frame(double padding, double cornerRadius, double shadow) {
    ProjectSettings settings;
    settings.padding = padding;
    settings.cornerRadius = cornerRadius;
    settings.shadow = shadow;
    return settings;
}

TEST(LookTable, EightLooksInTileOrder) {
    const std::vector<std::string> names{"Aurora", "Studio", "Dusk", "Midnight", "Paper", "Mono", "Desktop", "Bare"};
    ASSERT_EQ(Look::all().size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Look::all()[i].name, names[i]);
        EXPECT_EQ(Look::all()[i].id(), names[i]);
    }
    // Entry 7 is Bare, the only Look checked here for keeping the backdrop; entry 4 is Paper with
    // its solid colour.
    EXPECT_TRUE(Look::all()[7].keepsBackdrop);
    EXPECT_EQ(Look::all()[4].solidHex, "#F3EFE8");
}

TEST(LookTable, SameTableFromEveryThread) {
    std::vector<const Look*> seen(8, nullptr);
    std::vector<std::jthread> threads;
    // Each thread stores the address of the table it sees, so a table built once per thread would
    // show up as a different pointer.
    for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = Look::all().data(); });
    // Clearing the vector destroys each jthread, which joins it, so every write to `seen` is
    // finished before the checks below read it.
    threads.clear();
    for (const Look* table : seen) EXPECT_EQ(table, Look::all().data());
}

TEST(LookNamed, ExactCaseSensitiveName) {
    struct Case {
        const char* name;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"Aurora", "Aurora"}, {"aurora", nullptr}, {"Bare", "Bare"},
        {"Paper ", nullptr},  {"", nullptr},       {"Desktop", "Desktop"},
    };
    for (const auto& c : cases) {
        const auto look = Look::named(c.name);
        if (c.expected == nullptr) {
            EXPECT_FALSE(look.has_value()) << c.name;
        } else {
            ASSERT_TRUE(look.has_value()) << c.name;
            EXPECT_EQ(look->name, c.expected);
        }
    }
    // The lookup hands back a Look equal to the table's own entry.
    EXPECT_EQ(*Look::named("Aurora"), Look::all()[0]);
}

// The base settings differ from the defaults in fields no Look owns (aspect, trim, zooms, splits,
// camera size). Because `expected` starts as a copy of base, any change a Look made to those
// fields would fail the comparison.
TEST(LookApply, ChangesBackdropByKindAndFrameAlways) {
    ProjectSettings base;
    base.background = BackgroundKind::solid;
    base.gradientIndex = 5;
    base.solidHex = "#123456";
    base.wallpaperBlur = 12;
    base.aspect = AspectRatio::square;
    base.trimStart = 1.5;
    base.zooms.push_back(ZoomSegment{Uuid::random(), 1, 2, 2.0});
    base.splits = {3.0};
    base.camSize = 0.3;

    struct Case {
        const char* look;
        BackgroundKind background;
        int gradientIndex;
        const char* solidHex;
        double padding, cornerRadius, shadow;
    } cases[] = {
        // A gradient Look sets the index and leaves the colour text.
        {"Dusk", BackgroundKind::gradient, 11, "#123456", 0.08, 22, 0.7},
        // A solid Look sets the colour and leaves the index (5 stays 5).
        {"Paper", BackgroundKind::solid, 5, "#F3EFE8", 0.07, 12, 0.3},
        // The wallpaper Look touches neither.
        {"Desktop", BackgroundKind::wallpaper, 5, "#123456", 0.07, 16, 0.6},
        // Bare keeps the whole backdrop.
        {"Bare", BackgroundKind::solid, 5, "#123456", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Look look = *Look::named(c.look);
        ProjectSettings expected = base;
        expected.background = c.background;
        expected.gradientIndex = c.gradientIndex;
        expected.solidHex = c.solidHex;
        expected.padding = c.padding;
        expected.cornerRadius = c.cornerRadius;
        expected.shadow = c.shadow;

        // The copying form and the in-place form must give identical settings.
        EXPECT_EQ(look.applied(base), expected) << c.look;
        ProjectSettings inPlace = base;
        look.apply(inPlace);
        EXPECT_EQ(inPlace, expected) << c.look;
    }
}

TEST(LookApply, AppliedLeavesItsArgumentAlone) {
    const ProjectSettings base;
    const ProjectSettings copy = base;
    // Mono is used because its result differs from the defaults, so the check on `base` would
    // catch a write through to the argument.
    const ProjectSettings changed = Look::named("Mono")->applied(base);
    EXPECT_EQ(base, copy);
    EXPECT_NE(changed, base);
}

// The padding cases place Aurora's padding at 0.075: 0.0004 away either side still matches, while
// 0.0005 away does not. The colour is compared without regard to case, and Desktop ignores the
// wallpaper blur. Studio's gradient index counts, and Mono's match depends on its colour.
TEST(LookCurrent, WorkedOutFromTheSettings) {
    ProjectSettings lowerPaper = Look::named("Paper")->applied(ProjectSettings{});
    lowerPaper.solidHex = "#f3efe8";
    ProjectSettings bareOnWallpaper = frame(0, 0, 0);
    bareOnWallpaper.background = BackgroundKind::wallpaper;
    ProjectSettings bareOnSolid = frame(0, 0, 0);
    bareOnSolid.background = BackgroundKind::solid;
    bareOnSolid.solidHex = "#ABCDEF";
    ProjectSettings studioWrongIndex = Look::named("Studio")->applied(ProjectSettings{});
    studioWrongIndex.gradientIndex = 13;
    ProjectSettings desktopOtherBlur = Look::named("Desktop")->applied(ProjectSettings{});
    desktopOtherBlur.wallpaperBlur = 3;
    ProjectSettings monoWithPaperColour = Look::named("Mono")->applied(ProjectSettings{});
    monoWithPaperColour.solidHex = "#F3EFE8";

    struct Case {
        const char* what;
        ProjectSettings settings;
        const char* expected;
    } cases[] = {
        {"defaults", ProjectSettings{}, "Aurora"},
        {"all frame values zero, gradient", frame(0, 0, 0), "Bare"},
        {"all frame values zero, wallpaper", bareOnWallpaper, "Bare"},
        {"all frame values zero, solid", bareOnSolid, "Bare"},
        {"paper colour in lower case", lowerPaper, "Paper"},
        {"padding 0.0754", frame(0.0754, 20, 0.65), "Aurora"},
        {"padding 0.0746", frame(0.0746, 20, 0.65), "Aurora"},
        {"padding 0.076", frame(0.076, 20, 0.65), "none"},
        {"padding exactly 0.0005 away", frame(0.0755, 20, 0.65), "none"},
        {"studio frame, other gradient", studioWrongIndex, "none"},
        {"desktop with another blur", desktopOtherBlur, "Desktop"},
        {"mono frame, paper's colour", monoWithPaperColour, "none"},
        {"padding not a number", frame(kNaN, 20, 0.65), "none"},
        {"shadow not a number", frame(0, 0, kNaN), "none"},
        {"radius infinite", frame(0, std::numeric_limits<double>::infinity(), 0), "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(currentName(c.settings), c.expected) << c.what;
}

// The starts include a NaN padding, a negative radius and a large shadow, so applying must set
// every field that matching reads. `current` must then name this Look and not another that also
// fits.
TEST(LookCurrent, EveryAppliedLookIsFoundAgain) {
    ProjectSettings solid;
    solid.background = BackgroundKind::solid;
    solid.solidHex = "#010203";
    solid.gradientIndex = 9;
    ProjectSettings wallpaper = frame(kNaN, -4, 99);
    wallpaper.background = BackgroundKind::wallpaper;
    wallpaper.wallpaperBlur = 0;
    const ProjectSettings starts[] = {ProjectSettings{}, solid, wallpaper, frame(0, 0, 0)};
    for (const Look& look : Look::all())
        for (const ProjectSettings& start : starts) EXPECT_EQ(currentName(look.applied(start)), look.name);
}

TEST(LookMatches, BareIgnoresTheBackdropOthersDoNot) {
    const Look bare = *Look::named("Bare");
    ProjectSettings settings = frame(0, 0, 0);
    // Bare must match a zero frame on every backdrop kind, while no other Look may match any of
    // them.
    for (BackgroundKind kind : allCases<BackgroundKind>()) {
        settings.background = kind;
        EXPECT_TRUE(bare.matches(settings));
        for (const Look& other : Look::all()) {
            if (other.name != "Bare") {
                EXPECT_FALSE(other.matches(settings)) << other.name;
            }
        }
    }
}

TEST(LookEquality, AllNineFieldsCount) {
    const Look aurora = Look::all()[0];
    Look other = aurora;
    EXPECT_EQ(other, aurora);
    // Equality must compare more than the name: a different blurb alone, or a different
    // keepsBackdrop alone, makes two Looks unequal.
    other.blurb = "Something else";
    EXPECT_NE(other, aurora);
    other = aurora;
    other.keepsBackdrop = true;
    EXPECT_NE(other, aurora);
}

}  // namespace
}  // namespace lumivid
