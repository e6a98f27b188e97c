#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <QColor>
#include <QImage>

#include "app_run.h"
#include "core/media/movie_reader.h"
#include "core/media/movie_writer.h"
#include "core/model/project.h"
#include "core/render/presets.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// A private copy of the fixture's edited synthetic reel: every render records its movie in project.json.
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

// The presentation style's frame: the backdrop's share of the canvas's short side.
constexpr double kPresentationPadding = 0.06;

int channelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// How many pixels of backdrop lie between the canvas's edge and the light recording, walking in
// from (x, y) by (dx, dy).
int gapFrom(const QImage& picture, int x, int y, int dx, int dy) {
    int gap = 0;
    while (picture.valid(x, y) && qGray(picture.pixel(x, y)) < 200) {
        x += dx;
        y += dy;
        ++gap;
    }
    return gap;
}

// The movie's first picture, before any zoom, shows the look it was rendered in: the light
// recording in the middle of the canvas, the saved padding (a share of the canvas's short side)
// between it and the nearest edges, and the gradient behind it, whose bottom-right corner is
// the gradient's closing colour.
void expectTheLook(const fs::path& movie, const ProjectSettings& look) {
    auto reader = MovieReader::open(movie);
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    const auto frame = reader->frameAt(0.0);
    ASSERT_TRUE(frame.ok()) << frame.error().message;
    const QImage& picture = frame->image;
    const int w = picture.width();
    const int h = picture.height();
    EXPECT_GT(qGray(picture.pixel(w / 2, h / 2)), 200) << "the synthetic app's light window in the middle";

    const int top = gapFrom(picture, w / 2, 0, 0, 1);
    const int bottom = gapFrom(picture, w / 2, h - 1, 0, -1);
    const int left = gapFrom(picture, 0, h / 2, 1, 0);
    const int right = gapFrom(picture, w - 1, h / 2, -1, 0);
    EXPECT_NEAR(top, bottom, 2) << "centred from top to bottom";
    EXPECT_NEAR(left, right, 2) << "centred from side to side";
    EXPECT_NEAR(std::min({top, bottom, left, right}), look.padding * std::min(w, h), 2.0) << "the look's padding";

    const std::string_view closingText = Presets::gradients()[std::size_t(look.gradientIndex)].b;
    const QColor closing(QString::fromLatin1(closingText.data(), qsizetype(closingText.size())));
    const QRgb corner = picture.pixel(w - 3, h - 3);
    EXPECT_LE(channelDistance(corner, closing.rgb()), 16)
        << "bottom-right corner " << QColor(corner).name().toStdString() << " against "
        << closing.name().toStdString();
}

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

    // The movie is recorded in the reel, and nothing else of the reel changes: the presentation
    // style is the movie's alone, and the reel keeps the look the user gave it.
    const auto after = Project::load(reel);
    ASSERT_TRUE(after.ok());
    EXPECT_EQ(after->info().settings, before) << "the reel's own look stays";
    ASSERT_FALSE(after->info().renderedMovies.empty());
    EXPECT_EQ(after->info().renderedMovies.back().path, output.string());

    // The movie shows the presentation style: the gradient asked for behind the recording, in
    // the tighter frame the README promises.
    ProjectSettings look = before;
    look.background = BackgroundKind::gradient;
    look.gradientIndex = c.gradientIndex;
    look.padding = kPresentationPadding;
    look.aspect = c.aspect;
    EXPECT_LT(look.padding, ProjectSettings{}.padding) << "a tighter frame than the editor's";
    expectTheLook(output, look);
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

// A reel whose project file is damaged is still the user's reel: the line says what is wrong
// with it, and the reel stays byte for byte as it was.
TEST_F(HeadlessRenderRefusal, DamagedProjectFileIsNamedAsSuch) {
    for (const char* damage : {"garbage {", "", "{\"version\": 1}"}) {
        SCOPED_TRACE(damage);
        test::writeFile(reel_ / "project.json", damage);
        const auto run = runApp({{"LUMIVID_RENDER", reel_.string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.lines, std::vector<std::string>{"✗ the project file of the reel in " + reel_.string() +
                                                      " is damaged; the reel is left as it is"});
        EXPECT_EQ(test::readFile(reel_ / "project.json"), damage);
        EXPECT_FALSE(fs::exists(reel_ / "rendered.mp4"));
    }
}

// A settings file that is a FIFO would block the first read of it for ever: the run goes on
// with its settings in memory, says why in the log, and leaves the FIFO as it was.
TEST_F(HeadlessRenderRefusal, ASettingsFileThatIsAFifoIsNotOpened) {
    test::TempDir config;
    fs::create_directories(config / "Lumivid");
    const fs::path file = config / "Lumivid" / "Lumivid.conf";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    const std::string missing = (config / "missing").string();
    const auto run = runApp({{"LUMIVID_RENDER", missing}, {"XDG_CONFIG_HOME", config.path().string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines, std::vector<std::string>{"✗ no Lumivid project in " + missing});
    EXPECT_NE(run.errors.find(file.string() + " is not a regular file"), std::string::npos) << run.errors;
    EXPECT_TRUE(fs::is_fifo(file));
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

// A reel whose sound track holds no sound (a microphone that gave nothing leaves one, as the
// recorder's writer makes it) renders to MP4, without sound and saying so once, and to GIF,
// which has no sound of its own to lose.
TEST(HeadlessRenderSound, AnEmptySoundTrackRendersWithoutSoundSaidOnce) {
    const fs::path reel = workFolder() / "render-empty-sound";
    fs::remove_all(reel);
    fs::create_directories(reel);
    {
        MovieWriterSettings settings;
        settings.width = 320;
        settings.height = 180;
        settings.fps = 30;
        settings.encoderPreset = "ultrafast";
        settings.sound = SoundTrack::aac;
        settings.index = MovieIndex::fragmented;
        auto writer = MovieWriter::create(reel / "raw.mov", settings);
        ASSERT_TRUE(writer.ok());
        QImage picture(320, 180, QImage::Format_RGB32);
        picture.fill(QColor(230, 230, 230));
        for (int n = 0; n < 30; ++n) ASSERT_TRUE(writer->writeVideo(picture, n / 30.0).ok());
        ASSERT_TRUE(writer->finish().ok());
        Project::Registration registration;
        registration.name = "Quiet";
        registration.hasAudio = true;
        ASSERT_TRUE(Project::registerReel(reel, registration).ok());
    }
    const struct {
        const char* output;
        int exitCode;
        std::string line;
    } cases[] = {
        {"quiet.mp4", 2, ", but the recording’s sound track holds no sound, so the movie has none."},
        {"quiet.gif", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const fs::path output = reel / c.output;
        const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", output.string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        const std::string rendered = "rendered " + output.string() + " with 0 zooms";
        EXPECT_EQ(run.lines, std::vector<std::string>{(c.exitCode == 0 ? "✓ " : "✗ ") + rendered + c.line});
        EXPECT_TRUE(fs::is_regular_file(output));
    }
}

// Names the render must keep as they are: a reel folder whose name is not UTF-8 (which no
// QString can hold), and an output named as a GIF, which gets a GIF.
TEST(HeadlessRenderNames, RendersWhatTheNamesAskFor) {
    ASSERT_TRUE(Project::load(selfTestFolder() / "project").ok()) << "the fixture run made no reel";
    struct Case {
        const char* name;
        std::string folder;
        const char* output;   // in the reel folder; none: the default
        std::size_t magicAt;  // where the file type's signature stands
        const char* magic;
    };
    const Case cases[] = {
        {"a folder of raw bytes", "render-\xff\xfe reel", nullptr, 4, "ftyp"},
        {"a GIF", "render-gif", "Movie.GIF", 0, "GIF89a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path reel = copyOfTheReel(c.folder);
        ProjectSettings before;
        {
            // The names are what is checked here: a second of the reel is enough to write them.
            // The zooms come from every click, so their number stays that of the whole reel.
            auto shortened = Project::load(reel);
            ASSERT_TRUE(shortened.ok());
            shortened->info().settings.trimEnd = shortened->info().settings.trimStart + 1.0;
            ASSERT_TRUE(shortened->save());
            before = shortened->info().settings;
        }
        std::map<std::string, std::string> variables{{"LUMIVID_RENDER", reel.string()}};
        const fs::path output = reel / (c.output ? c.output : "rendered.mp4");
        if (c.output) variables["LUMIVID_RENDER_OUT"] = output.string();
        const auto run = runApp(variables);
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(run.lines, std::vector<std::string>{"✓ rendered " + output.string() + " with 2 zooms"});
        // Read by the path's bytes: ffprobe's command line would go through a QString.
        EXPECT_EQ(test::readFile(output).substr(c.magicAt, std::strlen(c.magic)), c.magic);
        const auto after = Project::load(reel);
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(after->info().settings, before) << "the reel keeps its own look";
    }
}

}  // namespace
}  // namespace lumivid::e2e
