/*
 * Tests Synthetic::makeProject and Synthetic::writeMovie end to end on disk, reading the results
 * back with ffprobe and Project::load. probeVideo and frameTimes run ffprobe on a written movie
 * and turn its output into a map of fields or a sorted list of frame times. One test checks a full
 * reel with a camera, and another a reel without one that keeps the settings it was given. A
 * parameterised suite blocks each output in turn and checks what the failure leaves behind, and
 * the last tests call writeMovie directly with valid and meaningless sizes. Every test writes into
 * its own TempDir.
 */
#include "core/synthetic/synthetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

#include <QPainter>

#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using test::TempDir;

// A fixed creation time, so the stored info can be compared for equality after loading.
const system_clock::time_point kCreated = sys_days{2025y / March / 3} + 9h + 15min;

// ffprobe's key=value lines for the first video stream and the container.
std::map<std::string, std::string> probeVideo(const fs::path& movie) {
    // Requests only the listed fields. With noprint_wrappers=1, ffprobe prints each field as one
    // key=value line, such as width=1440.
    std::istringstream lines(test::runFfprobe({"-select_streams", "v:0", "-show_entries",
                                               "stream=codec_name,width,height,r_frame_rate,nb_frames:format=duration",
                                               "-of", "default=noprint_wrappers=1", movie.string()}));
    std::map<std::string, std::string> facts;
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        // Splits at the first '=', so a value containing '=' stays whole. Lines without one are
        // dropped, and a repeated key keeps its last value.
        if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
}

// Presentation times of every decoded frame, in order.
std::vector<double> frameTimes(const fs::path& movie) {
    // csv=p=0 prints each frame's pts_time as a bare number on a line of its own.
    std::istringstream lines(test::runFfprobe(
        {"-select_streams", "v:0", "-show_entries", "frame=pts_time", "-of", "csv=p=0", movie.string()}));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);) {
        // Blank lines are skipped, and strtod yields 0 for a line that is not a number.
        if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
    }
    // Sorted so that frame i is compared with i / 30 by rank, whatever order ffprobe lists the
    // frames in.
    std::sort(times.begin(), times.end());
    return times;
}

struct MovieCase {
    const char* file;
    int width;
    int height;
};

// One reel for the whole check: making it encodes two movies, which takes a while.
TEST(SyntheticReel, WritesTheFourFilesOfARecording) {
    TempDir dir;
    // A nested path that does not exist yet and has a space in its last name, so makeProject has
    // to create the folders.
    const fs::path folder = dir / "nested" / "Synthetic demo";
    auto made = Synthetic::makeProject(folder, "Synthetic demo", Synthetic::Camera::with, kCreated);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made->folder(), folder);

    const MovieCase movies[] = {{"raw.mov", 1440, 900}, {"camera.mov", 480, 360}};
    for (const auto& m : movies) {
        SCOPED_TRACE(m.file);
        auto facts = probeVideo(folder / m.file);
        EXPECT_EQ(facts["codec_name"], "h264");
        EXPECT_EQ(facts["width"], std::to_string(m.width));
        EXPECT_EQ(facts["height"], std::to_string(m.height));
        EXPECT_EQ(facts["r_frame_rate"], "30/1");
        // 420 frames at 30 fps make the 14 s reel.
        EXPECT_EQ(facts["nb_frames"], "420");
        EXPECT_NEAR(std::strtod(facts["duration"].c_str(), nullptr), 14.0, 0.001);
        // Frame i shows at exactly i / 30 s, the last at 419 / 30.
        const auto times = frameTimes(folder / m.file);
        ASSERT_EQ(times.size(), 420u);
        for (std::size_t i = 0; i < times.size(); ++i) {
            // ASSERT stops at the first frame off by more than 10 µs rather than reporting all
            // 420.
            ASSERT_NEAR(times[i], static_cast<double>(i) / 30.0, 1e-5) << "frame " << i;
        }
    }

    const auto loaded = Project::load(folder);
    ASSERT_TRUE(loaded.ok());
    const auto events = loaded->loadEvents();
    const auto script = Synthetic::events();
    EXPECT_EQ(events.version, 1);
    EXPECT_EQ(events.duration, 14.0);
    // 840 cursor rows over 14 s, that is 60 a second, twice the frame rate.
    EXPECT_EQ(events.cursor.size(), 840u);
    EXPECT_EQ(events.clicks, script.clicks);
    // Stored as JSON numbers, the rows read back exactly.
    EXPECT_EQ(events.cursor, script.cursor);

    const ProjectInfo& info = loaded->info();
    EXPECT_EQ(info.name, "Synthetic demo");
    EXPECT_EQ(info.created, kCreated);
    EXPECT_EQ(info.duration, 14.0);
    EXPECT_EQ(info.width, 1440.0);
    EXPECT_EQ(info.height, 900.0);
    EXPECT_TRUE(info.hasCamera);
    EXPECT_EQ(info.cameraOffset, 0.0);
    EXPECT_FALSE(info.hasAudio);
    EXPECT_TRUE(loaded->cameraAvailable());
    // Default settings, with the automatic zooms of the six clicks at level 2.0.
    // Each zoom has a fresh identifier, so those are taken over before comparing.
    ProjectSettings expected;
    expected.zooms = AutoZoom::segments(events.clicks, 14.0, 2.0);
    ASSERT_EQ(info.settings.zooms.size(), expected.zooms.size());
    for (std::size_t i = 0; i < expected.zooms.size(); ++i) expected.zooms[i].id = info.settings.zooms[i].id;
    EXPECT_EQ(info.settings, expected);
    // The info returned by makeProject must equal what a fresh load reads back.
    EXPECT_EQ(info, made->info());
}

TEST(SyntheticReel, KeepsGivenSettingsAndLeavesOutTheCamera) {
    TempDir dir;
    ProjectSettings given;
    given.aspect = AspectRatio::square;
    given.padding = 0.1;
    // A non-default aspect, padding and zoom, so the check can tell the given settings from
    // defaults and from automatic zooms.
    given.zooms = {ZoomSegment{Uuid::random(), 3.0, 6.0, 1.7}};
    auto made = Synthetic::makeProject(dir.path(), "No camera", Synthetic::Camera::without, kCreated, given);
    ASSERT_TRUE(made) << made.error().message;

    // Camera::without writes no camera movie at all.
    EXPECT_FALSE(fs::exists(dir / "camera.mov"));
    const auto loaded = Project::load(dir.path());
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded->info().hasCamera);
    EXPECT_EQ(loaded->info().settings, given);
}

// Something in the way of one of the reel's files: a folder where a file must go, or a file
// where a folder must go.
struct FailureCase {
    const char* name;
    // Puts something in the way of the reel before makeProject runs.
    std::function<void(const fs::path& reel)> block;
    Synthetic::Camera camera;
    std::vector<const char*> remaining;  // files that stay, complete
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class SyntheticReelFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(SyntheticReelFailure, IsReportedAndLeavesNoProjectFile) {
    const FailureCase& c = GetParam();
    TempDir dir;
    const fs::path reel = dir / "reel";
    c.block(reel);

    auto made = Synthetic::makeProject(reel, "Blocked", c.camera, kCreated);
    ASSERT_FALSE(made);
    EXPECT_FALSE(made.error().message.empty());
    // A failed run must leave nothing that loads as a project.
    EXPECT_FALSE(Project::load(reel).ok());
    for (const char* file : c.remaining) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(fs::is_regular_file(reel / file));
        // Files listed as remaining must be whole, which is checked by their full 420 frames.
        EXPECT_EQ(probeVideo(reel / file)["nb_frames"], "420");
    }
    // An unfinished movie never stays behind to pass for a recording.
    for (const char* movie : {"raw.mov", "camera.mov"}) {
        // A movie listed in remaining must stay; any other movie must be gone rather than left
        // half-written.
        const bool kept =
            std::any_of(c.remaining.begin(), c.remaining.end(), [&](const char* f) { return std::string(f) == movie; });
        if (!kept) {
            EXPECT_FALSE(fs::is_regular_file(reel / movie)) << movie;
        }
    }
}

// A directory where a movie or JSON file is to be written makes writing that file fail.
void makeFolderAt(const fs::path& path) { fs::create_directories(path); }

// Blocks the reel folder itself, the screen movie, the camera movie, and, with no camera, the
// events and project files. Only the screen movie is expected to survive, and only when the block
// is on the camera movie, the events file or the project file.
INSTANTIATE_TEST_SUITE_P(
    Cases, SyntheticReelFailure,
    ::testing::Values(FailureCase{"FolderUnderAFile",
                                  [](const fs::path& reel) { test::writeFile(reel, "not a folder"); },
                                  Synthetic::Camera::with,
                                  {}},
                      FailureCase{"ScreenMovie",
                                  [](const fs::path& reel) { makeFolderAt(reel / "raw.mov"); },
                                  Synthetic::Camera::with,
                                  {}},
                      FailureCase{"CameraMovie",
                                  [](const fs::path& reel) { makeFolderAt(reel / "camera.mov"); },
                                  Synthetic::Camera::with,
                                  {"raw.mov"}},
                      FailureCase{"PointerLog",
                                  [](const fs::path& reel) { makeFolderAt(reel / "events.json"); },
                                  Synthetic::Camera::without,
                                  {"raw.mov"}},
                      FailureCase{"ProjectFile",
                                  [](const fs::path& reel) { makeFolderAt(reel / "project.json"); },
                                  Synthetic::Camera::without,
                                  {"raw.mov"}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST(SyntheticMovie, PaintsEveryFrameAtItsOwnTime) {
    TempDir dir;
    std::vector<double> painted;
    // Ten frames: 1 s at 10 fps. Each frame is painted a hue taken from its time, and the callback
    // records the times it is handed.
    const auto status = Synthetic::writeMovie(dir / "small.mov", 64, 48, 1.0, 10, [&](QPainter& p, double t) {
        painted.push_back(t);
        p.fillRect(QRect(0, 0, 64, 48), QColor::fromHsvF(static_cast<float>(t), 1.0f, 1.0f));
    });
    ASSERT_TRUE(status) << status.error().message;
    ASSERT_EQ(painted.size(), 10u);
    // Frame i must be painted at exactly i / 10 s: 0, 0.1, … 0.9.
    for (std::size_t i = 0; i < painted.size(); ++i) EXPECT_DOUBLE_EQ(painted[i], static_cast<double>(i) / 10);
    auto facts = probeVideo(dir / "small.mov");
    EXPECT_EQ(facts["width"], "64");
    EXPECT_EQ(facts["height"], "48");
    EXPECT_EQ(facts["r_frame_rate"], "10/1");
    EXPECT_EQ(facts["nb_frames"], "10");
}

struct BadMovieCase {
    const char* name;
    int w;
    int h;
    double seconds;
    int fps;
};

TEST(SyntheticMovie, RefusesMeaninglessSizesWithoutWritingAFile) {
    const BadMovieCase cases[] = {
        {"no width", 0, 48, 1.0, 10},
        {"negative height", 64, -2, 1.0, 10},
        {"no frame rate", 64, 48, 1.0, 0},
        {"negative duration", 64, 48, -1.0, 10},
        {"duration not a number", 64, 48, std::nan(""), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh TempDir for each case, so a file left by one case cannot be mistaken for
        // another's.
        TempDir dir;
        const auto status =
            Synthetic::writeMovie(dir / "bad.mov", c.w, c.h, c.seconds, c.fps, [](QPainter&, double) {});
        EXPECT_FALSE(status);
        // Refusal must come before anything is created at the path.
        EXPECT_FALSE(fs::exists(dir / "bad.mov"));
    }
}

}  // namespace
}  // namespace lumivid
