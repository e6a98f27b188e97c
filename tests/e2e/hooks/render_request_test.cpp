/*
 * Pins down how a render request is read from the environment. It checks the whole-number,
 * shape-word and zoom parsers, the clamp on the gradient, the defaults, which output paths are
 * accepted, and the presentation settings built from a reel. The parsers are checked through table
 * cases, while RenderRequest::read takes a reel folder and a lookup, and checkOutput and
 * presentation are then called on the request it returns. The output cases build real files,
 * folders, links and a pipe on disk, because whether a path is accepted depends on what already
 * sits there.
 */
#include "app/hooks/render_request.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <sys/stat.h>

#include "core/common/uuid.h"
#include "core/model/project_settings.h"
#include "core/model/segments.h"
#include "fake_environment.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;
using test::lookupIn;
using test::Variables;

// expected is nullopt when the text must be rejected.
struct WholeCase {
    const char* text;
    std::optional<int> expected;
};

// The parse is strict: no surrounding spaces, at most one sign, and digits only. Out-of-range
// values saturate instead of failing: "99999999999999999999" gives INT_MAX and "-99999999999"
// gives INT_MIN.
TEST(RenderGradient, ReadsAWholeNumberWithAnOptionalSign) {
    const WholeCase cases[] = {
        {"3", 3},
        {"+3", 3},
        {"-3", -3},
        {"0", 0},
        {"007", 7},
        {"", {}},
        {"x", {}},
        {" 3", {}},
        {"3 ", {}},
        {"3.0", {}},
        {"+", {}},
        {"-", {}},
        {"+-3", {}},
        {"--3", {}},
        {"3x", {}},
        {"2147483647", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-99999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parseWholeNumber(c.text), c.expected);
    }
}

// word is nullopt when the aspect variable is unset.
struct ShapeCase {
    std::optional<std::string> word;
    CanvasShape expected;
};

// Only the square and tall words, in any letter case, change the shape. Anything else, including
// an empty word or one with a leading space, falls back to wide. Wide pairs with fit; square and
// tall pair with fill.
TEST(RenderAspect, MapsShapeWordsInAnyCase) {
    const CanvasShape square{AspectRatio::square, FillMode::fill};
    const CanvasShape tall{AspectRatio::tall, FillMode::fill};
    const CanvasShape wide{AspectRatio::wide, FillMode::fit};
    const ShapeCase cases[] = {
        {std::nullopt, wide}, {"wide", wide},     {"16:9", wide},     {"4:3", wide},   {"", wide},
        {"square", square},   {"Square", square}, {"SQUARE", square}, {"1:1", square}, {"vertical", tall},
        {"tall", tall},       {"TALL", tall},     {"9:16", tall},     {" tall", wide},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word.value_or("(unset)"));
        EXPECT_EQ(canvasShapeFromWord(c.word), c.expected);
    }
}

struct ZoomCase {
    std::optional<std::string> text;
    double expected;
};

// Levels above the editor's strongest zoom are held there: the level is saved into the reel.
TEST(RenderZoom, TakesAFiniteLevelOfAtLeastOneElseFallsBack) {
    // The text is read as a floating number. Hex "0x1p1" gives 2.0, and "1e1" gives 10, which is
    // then held at 3.5. Values below 1, NaN, infinities, overflow such as "1e999", and text with
    // extra characters all give 1.6, the same as unset.
    const ZoomCase cases[] = {
        {std::nullopt, 1.6}, {"2.5", 2.5},   {"1", 1.0},     {"+2", 2.0},  {"1e1", 3.5},  {"0x1p1", 2.0},
        {".5e1", 3.5},       {"3.5", 3.5},   {"1e308", 3.5}, {"abc", 1.6}, {"", 1.6},     {" 2", 1.6},
        {"2 ", 1.6},         {"2,5", 1.6},   {"nan", 1.6},   {"NaN", 1.6}, {"inf", 1.6},  {"-inf", 1.6},
        {"infinity", 1.6},   {"1e999", 1.6}, {"0", 1.6},     {"-2", 1.6},  {"0.99", 1.6}, {"-0", 1.6},
        {"+-2", 1.6},        {"0x", 1.6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(unset)"));
        EXPECT_EQ(zoomLevelFromText(c.text), c.expected);
    }
}

// The gradient saved into the reel is the one drawn: held inside the table of 14.
TEST(RenderGradient, HeldInsideTheTable) {
    // Each pair is the text and the index expected. "14" and huge values give 13, while negatives,
    // unset text and text that does not parse give 0.
    const std::pair<std::optional<std::string>, int> cases[] = {
        {std::nullopt, 0},   {"3", 3},  {"+3", 3},           {"13", 13}, {"14", 13},
        {"99999999999", 13}, {"-1", 0}, {"-99999999999", 0}, {"x", 0},   {"", 0},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.value_or("(unset)"));
        EXPECT_EQ(gradientIndexFromText(text), expected);
    }
}

// With no output variable set, outputPath falls back to rendered.mp4 inside the reel folder, and
// output itself stays empty.
TEST(RenderRequestRead, TakesDefaultsWhenNothingIsSet) {
    const auto request = RenderRequest::read("/reels/one", lookupIn({}));
    EXPECT_EQ(request.folder, "/reels/one");
    EXPECT_FALSE(request.output.has_value());
    EXPECT_EQ(request.outputPath(), fs::path("/reels/one/rendered.mp4"));
    EXPECT_EQ(request.gradientIndex, 0);
    EXPECT_EQ(request.aspect, AspectRatio::wide);
    EXPECT_EQ(request.fill, FillMode::fit);
    EXPECT_EQ(request.zoomLevel, 1.6);
}

// A relative output path is kept as given and not joined to the reel folder; "+3" shows the
// gradient goes through the signed whole-number parse.
TEST(RenderRequestRead, ReadsEveryVariable) {
    const auto request = RenderRequest::read("reel", lookupIn({{"LUMIVID_RENDER_OUT", "out/movie.mp4"},
                                                               {"LUMIVID_RENDER_GRADIENT", "+3"},
                                                               {"LUMIVID_RENDER_ASPECT", "9:16"},
                                                               {"LUMIVID_RENDER_ZOOM", "2.5"}}));
    EXPECT_EQ(request.outputPath(), fs::path("out/movie.mp4"));
    EXPECT_EQ(request.gradientIndex, 3);
    EXPECT_EQ(request.aspect, AspectRatio::tall);
    EXPECT_EQ(request.fill, FillMode::fill);
    EXPECT_EQ(request.zoomLevel, 2.5);
}

struct OutputCase {
    const char* name;
    // Makes whatever the case needs inside the temporary folder and returns the text for
    // LUMIVID_RENDER_OUT, or nullopt to leave it unset.
    std::function<std::optional<std::string>(const fs::path& dir)> output;  // none: the default
    bool accepted;
};

// The render replaces whatever sits at its output: it may only ever replace a regular file.
TEST(RenderOutput, AcceptsOnlyAPathThatCanBeTheMovie) {
    // Accepted: the default, a new file even under folders not yet made, and an existing regular
    // file. Refused: empty text, any folder, a path ending in a separator or a dot, a symbolic
    // link to a folder or to a file, and a named pipe.
    const OutputCase cases[] = {
        {"the default in the reel", [](const fs::path&) { return std::nullopt; }, true},
        {"a new file", [](const fs::path& d) { return (d / "new.mp4").string(); }, true},
        {"a new file in a missing folder", [](const fs::path& d) { return (d / "a" / "b" / "new.mp4").string(); },
         true},
        {"an existing file",
         [](const fs::path& d) {
             test::writeFile(d / "old.mp4", "old");
             return (d / "old.mp4").string();
         },
         true},
        {"empty", [](const fs::path&) { return std::string(); }, false},
        {"an existing folder", [](const fs::path& d) { return d.string(); }, false},
        {"an existing folder named like a movie",
         [](const fs::path& d) {
             fs::create_directories(d / "movie.mp4");
             return (d / "movie.mp4").string();
         },
         false},
        {"a path ending in a separator", [](const fs::path& d) { return (d / "new").string() + "/"; }, false},
        {"a path ending in a dot", [](const fs::path& d) { return (d / ".").string(); }, false},
        {"a link to a folder",
         [](const fs::path& d) {
             fs::create_directories(d / "target");
             // The next case refuses a link to a regular file too, so a link at the output is
             // refused whatever it points to.
             fs::create_directory_symlink(d / "target", d / "link");
             return (d / "link").string();
         },
         false},
        {"a link to a file",
         [](const fs::path& d) {
             test::writeFile(d / "real.mp4", "x");
             fs::create_symlink(d / "real.mp4", d / "link.mp4");
             return (d / "link.mp4").string();
         },
         false},
        {"a named pipe",
         [](const fs::path& d) {
             ::mkfifo((d / "pipe.mp4").c_str(), 0600);
             return (d / "pipe.mp4").string();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TempDir for each case keeps files made by one case out of the next.
        test::TempDir dir;
        Variables variables;
        if (auto out = c.output(dir.path())) variables["LUMIVID_RENDER_OUT"] = *out;
        // The reel folder is never created, so only the output path is under test.
        const auto request = RenderRequest::read((dir / "reel").string(), lookupIn(variables));
        const auto verdict = request.checkOutput();
        EXPECT_EQ(verdict.ok(), c.accepted);
        // A refused output must carry a message that is not empty.
        if (!verdict) {
            EXPECT_FALSE(verdict.error().message.empty());
        }
    }
}

// The movie's look: the reel's settings in the fixed presentation style the README promises,
// against the editor's defaults (a gradient backdrop, a tighter frame, a slightly smaller pointer
// with click ripples, no camera bubble) on the canvas asked for, with the zoom shots given; the
// reel's trims, cuts and speeds stay.
TEST(RenderPresentation, DrawsTheReelInTheFixedStyle) {
    // The reel differs from the expected look in background, camera and pointer, so each of those
    // expectations shows that presentation overrode the reel. The trim, cut and speed are set so
    // their pass-through can be seen.
    ProjectSettings reel;
    reel.background = BackgroundKind::wallpaper;
    reel.padding = 0.2;
    reel.showCamera = true;
    reel.showCursor = false;
    reel.trimStart = 1.0;
    reel.cuts = {CutSegment{Uuid::random(), 2.0, 3.0}};
    reel.speeds = {SpeedSegment{Uuid::random(), 4.0, 5.0, 2.0}};
    // The zooms are passed apart from the reel and must come out as the look's zooms.
    const std::vector<ZoomSegment> zooms = {ZoomSegment{Uuid::random(), 0.5, 1.5, 1.6}};
    const struct {
        Variables variables;
        AspectRatio aspect;
        int gradientIndex;
    } cases[] = {
        {{}, AspectRatio::wide, 0},
        {{{"LUMIVID_RENDER_ASPECT", "Square"}, {"LUMIVID_RENDER_GRADIENT", "+3"}}, AspectRatio::square, 3},
        {{{"LUMIVID_RENDER_ASPECT", "9:16"}, {"LUMIVID_RENDER_GRADIENT", "x"}}, AspectRatio::tall, 0},
    };
    // A default-built ProjectSettings is the yardstick: the padding must be below its value, and
    // the pointer must lie between 75% and 100% of its size.
    const ProjectSettings defaults;
    for (const auto& c : cases) {
        // The aspect's numeric value labels each case in the trace.
        SCOPED_TRACE(static_cast<int>(c.aspect));
        const RenderRequest request = RenderRequest::read("/reel", lookupIn(c.variables));
        const ProjectSettings look = request.presentation(reel, zooms);
        EXPECT_EQ(look.background, BackgroundKind::gradient);
        EXPECT_EQ(look.gradientIndex, c.gradientIndex);
        EXPECT_EQ(look.aspect, c.aspect);
        EXPECT_GT(look.padding, 0.0) << "the backdrop still shows";
        EXPECT_LT(look.padding, defaults.padding) << "a tighter frame";
        EXPECT_GT(look.cornerRadius, 0.0);
        EXPECT_GT(look.shadow, 0.0);
        EXPECT_TRUE(look.showCursor);
        EXPECT_LT(look.cursorSize, defaults.cursorSize) << "a slightly smaller pointer";
        EXPECT_GT(look.cursorSize, 0.75 * defaults.cursorSize) << "only slightly";
        EXPECT_TRUE(look.clickRipple);
        EXPECT_FALSE(look.showCamera);
        EXPECT_EQ(look.zooms, zooms);
        EXPECT_EQ(look.trimStart, reel.trimStart);
        EXPECT_EQ(look.cuts, reel.cuts);
        EXPECT_EQ(look.speeds, reel.speeds);
    }
}

}  // namespace
}  // namespace lumivid
