#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QRectF>
#include <QSettings>

#include <nlohmann/json.hpp>

#include "app_run.h"
#include "core/media/movie_reader.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// The main window is 1600 × 1000 and fills the film; its parts as fractions of it: the menu bar
// and the editor's bar (52 high) under it, at the top; the side panel (304 wide) below them; the
// storyboard (236 high) at the bottom right, the stage and transport bar above it; the Render
// sheet's column (640 wide) in the middle.
const QRectF kBars(0, 0, 1, 0.09);
const QRectF kSidePanel(0, 0.05, 0.19, 0.95);
const QRectF kStageAndTransport(0.19, 0.05, 0.81, 0.714);
const QRectF kStoryboard(0.19, 0.764, 0.81, 0.236);
const QRectF kSheet(0.3, 0, 0.4, 1);

struct Click {
    const char* control;
    QRectF within;
    // The script's step (0 to 4) that makes it, under that step's caption.
    std::size_t step;
};

// The controls the script clicks, in its order (both shots of step 4 exist in the fixture).
const std::vector<Click>& scriptedClicks() {
    static const std::vector<Click> clicks{
        {"play", kStageAndTransport, 0},
        {"autoShots", kStoryboard, 1},
        {"shot-2", kStoryboard, 1},
        {"look-Midnight", kSidePanel, 2},
        {"look-Dusk", kSidePanel, 2},
        {"a wide shot", kStoryboard, 3},
        {"speed-2.0", kSidePanel, 3},
        {"the last zoom shot", kStoryboard, 3},
        {"zoom-2.5", kSidePanel, 3},
        {"export", QRectF(0.8, 0, 0.2, kBars.height()), 4},
        {"preset-vertical", kSheet, 4},
        {"exportGo", kSheet, 4},
        {"exportDone", kSheet, 4},
    };
    return clicks;
}

const std::vector<std::string> kCaptions{"Start with a plain recording", "Every click becomes a shot",
                                         "Pick a Look, see it live", "Tune any shot in one click",
                                         "Render for every screen"};

nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in, nullptr, false);
}

// The mean grey of a part of a picture, given as fractions of it.
double meanBrightness(const QImage& image, const QRectF& part) {
    const QRect pixels(QPoint(static_cast<int>(part.left() * image.width()), static_cast<int>(part.top() * image.height())),
                       QPoint(static_cast<int>(part.right() * image.width()) - 1,
                              static_cast<int>(part.bottom() * image.height()) - 1));
    const QImage small = image.copy(pixels).scaled(32, 32).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < small.height(); ++y) {
        for (int x = 0; x < small.width(); ++x) sum += qGray(small.pixel(x, y));
    }
    return sum / (small.width() * small.height());
}

// The film and the home it was made in, in the folder the end-to-end runs share: the filming
// run makes them and the reel's checks read them.
fs::path walkthroughFolder() { return workFolder() / "walkthrough"; }
fs::path filmFolder() { return walkthroughFolder() / "film"; }
fs::path homeFolder() { return walkthroughFolder() / "home"; }

struct FailedSetUpCase {
    const char* what;
    // Where the film goes, below a home whose "blocker" is a plain file.
    const char* filmFolder;
};

// Runs the walkthrough into `film` with a home, temporary and settings folders of its own under
// `home`, so nothing of the machine's user is read or changed.
auto filmWalkthrough(const fs::path& film, const fs::path& home) {
    return runApp({{"LUMIVID_DEMO_DIR", film.string()},
                   {"HOME", (home / "home").string()},
                   {"TMPDIR", (home / "tmp").string()},
                   {"XDG_CONFIG_HOME", (home / "config").string()},
                   {"XDG_CACHE_HOME", (home / "cache").string()},
                   {"XDG_DATA_HOME", (home / "data").string()}});
}

// A walkthrough whose set-up stops halfway (here, the film's folder cannot be made) says why,
// ends with status 1 and leaves no library behind.
TEST(WalkthroughFilm, ASetUpThatFailsLeavesNoLibraryBehind) {
    const FailedSetUpCase cases[] = {
        {"the film's folder would be inside a file", "blocker/film"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path home = walkthroughFolder() / "failed-set-up";
        fs::remove_all(home);
        fs::create_directories(home / "tmp");
        std::ofstream(home / "blocker") << "not a folder";
        const auto run = filmWalkthrough(home / c.filmFolder, home);
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1) << run.errors;
        ASSERT_FALSE(run.lines.empty());
        EXPECT_TRUE(run.lines.front().starts_with("demo: ")) << run.lines.front();
        for (const auto& left : fs::directory_iterator(home / "tmp")) {
            EXPECT_FALSE(left.path().filename().string().starts_with("lumivid-demo-library"))
                << "the library it made is removed";
        }
        fs::remove_all(home);
    }
}

TEST(WalkthroughFilm, EndsWellSayingNothingFilmingTheWholeScriptAndLeavesNoLibraryBehind) {
    fs::remove_all(walkthroughFolder());
    const fs::path home = homeFolder();
    fs::create_directories(home / "tmp");
    const auto run = filmWalkthrough(filmFolder(), home);
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // It speaks only of failures: a control it could not find would be a "demo: no anchor" line.
    EXPECT_TRUE(run.lines.empty()) << run.lines.front();
    for (const auto& left : fs::directory_iterator(home / "tmp")) {
        EXPECT_FALSE(left.path().filename().string().starts_with("lumivid-demo-library")) << "the library it made is removed";
    }

    const QSettings settings(QString::fromStdString((home / "config" / "Lumivid" / "Lumivid.conf").string()),
                             QSettings::IniFormat);
    EXPECT_EQ(settings.value("renderPreset").toString(), QStringLiteral("master"));
    EXPECT_FALSE(settings.value("panel.finetune").toBool());
    EXPECT_EQ(settings.value("defaultZoom").toDouble(), 2.0);

    auto facts = probeVideo(filmFolder() / "raw.mov");
    EXPECT_EQ(facts["codec_name"], "h264");
    // Offscreen, the screen has one pixel a point: the window's own size.
    EXPECT_EQ(facts["width"], "1600");
    EXPECT_EQ(facts["height"], "1000");
    EXPECT_EQ(facts["r_frame_rate"], "30/1");
    ASSERT_FALSE(facts["duration"].empty());
    // The film runs to the end of the script: its movie and the reel's record last at least
    // until the last caption closed, which the recorder does as it finishes. How long that is on
    // the clock, and how many of the 30 frames a second a machine films, are measured by
    // bench/walkthrough_length.sh: a busy machine only makes the film longer.
    const auto captions = readJson(filmFolder() / "captions.json");
    ASSERT_TRUE(captions.is_array() && !captions.empty());
    const double scriptEnd = captions.back()["end"].get<double>();
    EXPECT_GE(std::stod(facts["duration"]), scriptEnd - 1.0 / 30);
    EXPECT_GE(readJson(filmFolder() / "project.json")["duration"].get<double>(), scriptEnd);
}

TEST(WalkthroughReel, ShowsTheEditorWindowChanging) {
    // The editor's window fills the film (its dark side panel where the pale backdrop would be);
    // with the sheet open, just after the click that starts its render, the picture differs.
    // The moment is the logged click's, not a time of the script: a busy machine films later.
    const auto events = RecordingEvents::readFile(filmFolder() / "events.json", 1 << 24);
    ASSERT_TRUE(events.ok()) << events.error().message;
    const auto& clicks = events->clicks;
    const auto exportGo = std::find_if(scriptedClicks().begin(), scriptedClicks().end(),
                                       [](const Click& c) { return std::string(c.control) == "exportGo"; });
    const auto at = static_cast<std::size_t>(exportGo - scriptedClicks().begin());
    ASSERT_GT(clicks.size(), at);
    auto reader = MovieReader::open(filmFolder() / "raw.mov");
    ASSERT_TRUE(reader.ok()) << reader.error().message;
    const auto early = reader->frameAt(2.0);
    const auto rendering = reader->frameAt(clicks[at][0] + 0.5);
    ASSERT_TRUE(early.ok() && rendering.ok());
    EXPECT_LT(meanBrightness(early->image, kSidePanel), 80) << "the editor, not the pale backdrop";
    EXPECT_NE(early->image, rendering->image);
}

// Every step of the script happened, in order, under its caption, with its clicks on their
// controls.
TEST(WalkthroughReel, LogsEachClickOnItsControlWhereThePointerStands) {
    const auto events = RecordingEvents::readFile(filmFolder() / "events.json", 1 << 24);
    ASSERT_TRUE(events.ok()) << events.error().message;
    const auto captions = readJson(filmFolder() / "captions.json");
    ASSERT_TRUE(captions.is_array());
    ASSERT_EQ(captions.size(), kCaptions.size());
    const auto& clicks = events->clicks;
    ASSERT_EQ(clicks.size(), scriptedClicks().size());
    double before = 0;
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        const Click& expected = scriptedClicks()[i];
        SCOPED_TRACE(expected.control);
        const auto click = clicks[i];
        EXPECT_TRUE(expected.within.contains(QPointF(click[1], click[2]))) << click[1] << ", " << click[2];
        EXPECT_GT(click[0], before);
        before = click[0];
        const auto& caption = captions[expected.step];
        EXPECT_EQ(caption["text"], kCaptions[expected.step]);
        EXPECT_GE(click[0], caption["start"].get<double>()) << "made under the caption " << caption["text"];
        EXPECT_LE(click[0], caption["end"].get<double>()) << "made under the caption " << caption["text"];
        // The pointer glided there first: its last logged place before the click is the click's.
        std::optional<QPointF> last;
        for (const auto row : events->cursor) {
            if (row[0] <= click[0]) last = QPointF(row[1], row[2]);
        }
        ASSERT_TRUE(last);
        EXPECT_DOUBLE_EQ(last->x(), click[1]);
        EXPECT_DOUBLE_EQ(last->y(), click[2]);
    }
}

TEST(WalkthroughReel, HasTheCaptionsAndOpensAndRendersWithZooms) {
    const auto captions = readJson(filmFolder() / "captions.json");
    ASSERT_TRUE(captions.is_array());
    ASSERT_EQ(captions.size(), kCaptions.size());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        EXPECT_EQ(captions[i]["text"], kCaptions[i]);
        EXPECT_LT(captions[i]["start"].get<double>(), captions[i]["end"].get<double>());
        if (i > 0) {
            EXPECT_NEAR(captions[i]["start"].get<double>(), captions[i - 1]["end"].get<double>(), 0.01);
        }
    }

    const auto project = readJson(filmFolder() / "project.json");
    std::set<std::string> keys;
    for (const auto& [key, value] : project.items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"name", "created", "duration", "width", "height", "hasCamera",
                                           "cameraOffset", "hasAudio", "settings"}));
    EXPECT_EQ(project["name"], "Lumivid demo");
    EXPECT_TRUE(std::regex_match(project["created"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(project["settings"], nlohmann::json::object());

    const auto reel = Project::load(filmFolder());
    ASSERT_TRUE(reel.ok()) << reel.error().message;
    EXPECT_EQ(reel->info().name, "Lumivid demo");

    // Rendered headless, its zoom shots are made from the logged clicks. A copy is rendered: the
    // render records its movie in the reel, and the film stays as it was made.
    const fs::path copy = walkthroughFolder() / "rendered";
    fs::remove_all(copy);
    fs::copy(filmFolder(), copy, fs::copy_options::recursive);
    const fs::path movie = walkthroughFolder() / "Lumivid demo.mp4";
    fs::remove(movie);
    const auto render = runApp({{"LUMIVID_RENDER", copy.string()},
                                {"LUMIVID_RENDER_OUT", movie.string()},
                                {"XDG_CONFIG_HOME", (homeFolder() / "config").string()}});
    ASSERT_TRUE(render.finished) << render.errors;
    EXPECT_EQ(render.exitCode, 0) << render.errors;
    ASSERT_EQ(render.lines.size(), 1u) << render.errors;
    const std::smatch said = [&] {
        std::smatch match;
        std::regex_match(render.lines.front(), match, std::regex("✓ rendered (.*) with (\\d+) zooms?"));
        return match;
    }();
    ASSERT_FALSE(said.empty()) << render.lines.front();
    EXPECT_GE(std::stoi(said[2]), 1);
    EXPECT_TRUE(fs::exists(movie));
}

}  // namespace
}  // namespace lumivid::e2e
