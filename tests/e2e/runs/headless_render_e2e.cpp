#include <gtest/gtest.h>

#include <cstdlib>

#include "app_run.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// A private copy of the fixture's edited synthetic reel: every render rewrites project.json.
fs::path copyOfTheReel(const std::string& name) {
    const fs::path source = selfTestFolder() / "project";
    const fs::path copy = workFolder() / name;
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy(source, copy, fs::copy_options::recursive);
    return copy;
}

constexpr const char* kNothingLeft =
    "✗ render failed: Nothing is left to export — the whole recording is cut or trimmed away.";

struct ShapeCase {
    const char* name;
    std::map<std::string, std::string> variables;  // besides LUMIVID_RENDER
    const char* output;                            // relative to the work folder; none: the default
    int width;
    int height;
    AspectRatio aspect;
    int gradientIndex;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class HeadlessRenderShape : public ::testing::TestWithParam<ShapeCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(Project::load(selfTestFolder() / "project").ok()) << "the fixture run made no reel";
    }
};

TEST_P(HeadlessRenderShape, RendersTheReelInItsPresentationStyle) {
    const ShapeCase& c = GetParam();
    const fs::path reel = copyOfTheReel(std::string("render-") + c.name);
    const ProjectSettings before = Project::load(reel)->info().settings;
    auto variables = c.variables;
    variables["LUMIVID_RENDER"] = reel.string();
    fs::path output = reel / "rendered.mp4";
    if (c.output != nullptr) {
        output = workFolder() / c.output;
        fs::remove_all(workFolder() / "render-out" / c.name);
        variables["LUMIVID_RENDER_OUT"] = output.string();
    }

    const auto run = runApp(variables);
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.lines, std::vector<std::string>{"✓ rendered " + output.string() + " with 2 zooms"});

    // 30 fps at the shape's 1080-pixel short side; the reel's speed-up, cut and trim still apply.
    auto facts = probeVideo(output);
    EXPECT_EQ(facts["codec_name"], "h264");
    EXPECT_EQ(facts["width"], std::to_string(c.width));
    EXPECT_EQ(facts["height"], std::to_string(c.height));
    EXPECT_EQ(facts["r_frame_rate"], "30/1");
    EXPECT_NEAR(std::strtod(facts["duration"].c_str(), nullptr), 12.33, 0.05);

    // The look is saved into the reel, so the editor shows what the movie shows.
    const auto after = Project::load(reel);
    ASSERT_TRUE(after.ok());
    ProjectSettings expected = before;
    expected.background = BackgroundKind::gradient;
    expected.gradientIndex = c.gradientIndex;
    expected.padding = 0.06;
    expected.cornerRadius = 16.0;
    expected.shadow = 0.7;
    expected.aspect = c.aspect;
    expected.showCursor = true;
    expected.cursorSize = 1.25;
    expected.clickRipple = true;
    expected.showCamera = false;
    expected.zooms = AutoZoom::segments(after->loadEvents().clicks, after->info().duration, 1.6);
    const auto& stored = after->info().settings;
    ASSERT_EQ(stored.zooms.size(), expected.zooms.size());
    for (std::size_t i = 0; i < expected.zooms.size(); ++i) expected.zooms[i].id = stored.zooms[i].id;
    EXPECT_EQ(stored, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, HeadlessRenderShape,
    ::testing::Values(ShapeCase{"wide", {}, nullptr, 1920, 1080, AspectRatio::wide, 0},
                      ShapeCase{"square",
                                {{"LUMIVID_RENDER_ASPECT", "Square"}, {"LUMIVID_RENDER_GRADIENT", "+3"}},
                                "render-out/square/in/a/new/folder.mp4",
                                1080,
                                1080,
                                AspectRatio::square,
                                3},
                      ShapeCase{"tall",
                                {{"LUMIVID_RENDER_ASPECT", "9:16"}, {"LUMIVID_RENDER_GRADIENT", "x"}},
                                "render-out/tall/movie.mp4",
                                1080,
                                1920,
                                AspectRatio::tall,
                                0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

// Runs that end before anything is rendered; each is quick.
class HeadlessRenderRefusal : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Project::load(selfTestFolder() / "project").ok()) << "the fixture run made no reel";
        reel_ = copyOfTheReel("render-refused");
        projectFile_ = test::readFile(reel_ / "project.json");
    }

    fs::path reel_;
    std::string projectFile_;
};

TEST_F(HeadlessRenderRefusal, FolderWithoutAReel) {
    test::TempDir dir;
    const std::string texts[] = {dir.path().string(), (dir / "missing").string(), "relative/nowhere"};
    for (const auto& text : texts) {
        SCOPED_TRACE(text);
        const auto run = runApp({{"LUMIVID_RENDER", text}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{"✗ no Lumivid project in " + text});
    }
}

struct OutputCase {
    const char* name;
    std::function<std::string(const fs::path& dir)> output;
};

// An output that cannot be the movie is refused before the reel or the path is touched.
TEST_F(HeadlessRenderRefusal, OutputThatIsNotAFile) {
    const OutputCase cases[] = {
        {"empty", [](const fs::path&) { return std::string(); }},
        {"an existing folder", [](const fs::path& d) { return d.string(); }},
        {"a folder path", [](const fs::path& d) { return (d / "new").string() + "/"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        test::writeFile(dir / "keep.txt", "kept");
        const auto run = runApp({{"LUMIVID_RENDER", reel_.string()}, {"LUMIVID_RENDER_OUT", c.output(dir.path())}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_TRUE(run.lines[0].starts_with("✗ render failed: ")) << run.lines[0];
        EXPECT_GT(run.lines[0].size(), std::string("✗ render failed: ").size());
        EXPECT_EQ(test::readFile(dir / "keep.txt"), "kept");
        EXPECT_FALSE(fs::exists(dir / "new"));
        EXPECT_EQ(test::readFile(reel_ / "project.json"), projectFile_);
    }
}

// A render that fails saves nothing: the zoom level asked for never reaches the reel, which
// stays byte for byte as it was.
TEST_F(HeadlessRenderRefusal, FailedRenderLeavesTheReelAsItWas) {
    {
        auto reel = Project::load(reel_);
        ASSERT_TRUE(reel.ok());
        reel->info().settings.trimStart = 5.0;
        reel->info().settings.trimEnd = 5.0;
        ASSERT_TRUE(reel->save());
    }
    const std::string saved = test::readFile(reel_ / "project.json");
    for (const char* zoom : {"nan", "2.5", "1e308"}) {
        SCOPED_TRACE(zoom);
        const auto run = runApp({{"LUMIVID_RENDER", reel_.string()}, {"LUMIVID_RENDER_ZOOM", zoom}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{kNothingLeft});
        EXPECT_EQ(test::readFile(reel_ / "project.json"), saved);
        EXPECT_FALSE(fs::exists(reel_ / "rendered.mp4"));
    }
}

}  // namespace
}  // namespace lumivid::e2e
