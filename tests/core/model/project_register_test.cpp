/*
 * Tests that Project::registerReel turns a reel folder holding raw.mov into a saved project: it
 * measures the movie, takes name, camera, audio and times from a Registration, derives zooms from
 * the clicks in events.json and writes default settings. Any project.json already there is first
 * set aside as project-damaged.json. The movies are made once for the whole suite, and each test
 * copies one into its own fresh reel folder. Refusals are checked by comparing a snapshot of the
 * folder taken before the call with one taken after, so nothing may be written, moved or removed.
 */
#include "core/model/project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

#include "reel_folder.h"
#include "support/media_tools.h"

namespace lumivid {
namespace {

using namespace std::chrono;
using test::folderContents;

// Whole seconds only, so created compares equal after a save and reload, since the record drops
// fractions of a second.
const system_clock::time_point kRegisteredAt = sys_days{2025y / May / 17} + 10h + 20min + 30s;

// Movies are made once for the whole suite with the ffmpeg tool and copied into each reel.
class ProjectRegister : public ::testing::Test {
protected:
    // The five tool runs are chained with &&, so the first failure skips the rest and leaves made_
    // false. The order matters: rotated.mov is a stream copy of silent.mov with rotation metadata
    // added, so silent.mov must already exist.
    static void SetUpTestSuite() {
        movies_ = std::make_unique<TempDir>();
        const auto& m = movies_->path();
        made_ = test::makeTestMovie(m / "silent.mov", 6.0, 320, 180, 30, false) &&
                test::makeTestMovie(m / "sound.mov", 2.0, 320, 180, 30, true) &&
                test::runFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:a", "aac",
                                 (m / "audio-only.mov").string()}) &&
                // No frame at all: the container ends up with nothing to play.
                test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30", "-frames:v", "0", "-c:v",
                                 "libx264", (m / "zero.mov").string()}) &&
                test::runFfmpeg({"-i", (m / "silent.mov").string(), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                                 (m / "rotated.mov").string()});
    }
    static void TearDownTestSuite() { movies_.reset(); }

    // A failed movie build fails each test here with one clear message, instead of letting later
    // steps fail for reasons that are hard to read.
    void SetUp() override { ASSERT_TRUE(made_) << "the ffmpeg tool could not make the test movies"; }

    // copy_file with default options fails when the target exists, so each test can call this only
    // once for its reel.
    void useMovie(const std::string& name) { fs::copy_file(movies_->path() / name, reel_ / "raw.mov"); }

    // Every field is set away from its default, so each test can see that the value was carried
    // into the record.
    static Project::Registration registration() {
        Project::Registration r;
        r.name = "Onboarding";
        r.hasCamera = true;
        r.cameraOffset = 0.25;
        r.hasAudio = true;
        r.zoomLevel = 1.5;
        r.created = kRegisteredAt;
        return r;
    }

    // Static and shared by every test in the suite. reel_, by contrast, is a new folder for each
    // test.
    static inline std::unique_ptr<TempDir> movies_;
    static inline bool made_ = false;
    TempDir reel_;
};

TEST_F(ProjectRegister, MeasuresTheMovieAndWritesDefaultSettings) {
    useMovie("sound.mov");
    const auto project = Project::registerReel(reel_.path(), registration());
    ASSERT_TRUE(project.ok());
    const ProjectInfo& info = project->info();
    EXPECT_EQ(info.name, "Onboarding");
    EXPECT_EQ(info.created, kRegisteredAt);
    EXPECT_NEAR(info.duration, 2.0, 0.1);
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, 180);
    EXPECT_TRUE(info.hasCamera);
    EXPECT_EQ(info.cameraOffset, 0.25);
    EXPECT_TRUE(info.hasAudio);
    // No events.json: no zooms. No aspect given: wide.
    ProjectSettings expected;
    expected.aspect = AspectRatio::wide;
    EXPECT_EQ(info.settings, expected);

    const auto inspected = Project::inspect(reel_.path());
    ASSERT_EQ(inspected.kind, Project::LoadResult::Kind::ok);
    EXPECT_EQ(inspected.project->info(), info);
    EXPECT_FALSE(fs::exists(reel_ / "project-damaged.json"));
}

// A click at 3.0 s is expected to give one zoom from 2.0 to 4.8 s, that is 1 s before the click
// and 1.8 s after it. Its scale is the registration's zoomLevel of 1.5.
TEST_F(ProjectRegister, ZoomsComeFromTheClicksAndTheAspectIsKept) {
    useMovie("silent.mov");
    writeFile(reel_ / "events.json", R"({"version":1,"duration":6,"cursor":[[0,0.5,0.5]],"clicks":[[3.0,0.4,0.6]]})");
    auto r = registration();
    r.hasAudio = false;
    r.aspect = AspectRatio::square;
    const auto project = Project::registerReel(reel_.path(), r);
    ASSERT_TRUE(project.ok());
    EXPECT_FALSE(project->info().hasAudio);
    EXPECT_EQ(project->info().settings.aspect, AspectRatio::square);
    ASSERT_EQ(project->info().settings.zooms.size(), 1u);
    const auto& zoom = project->info().settings.zooms[0];
    EXPECT_NEAR(zoom.start, 2.0, 1e-9);
    EXPECT_NEAR(zoom.end, 4.8, 1e-9);
    EXPECT_EQ(zoom.scale, 1.5);
}

// A click row with text in place of a number makes events.json unreadable. Registration still
// succeeds and simply keeps no zooms.
TEST_F(ProjectRegister, UnreadableEventsGiveNoZooms) {
    useMovie("silent.mov");
    writeFile(reel_ / "events.json", R"({"version":1,"duration":6,"cursor":[],"clicks":[[3.0,"x"]]})");
    const auto project = Project::registerReel(reel_.path(), registration());
    ASSERT_TRUE(project.ok());
    EXPECT_TRUE(project->info().settings.zooms.empty());
}

// A phone movie stored sideways is shown upright: the reel's size is the size it is shown at,
// which is also the size of the pictures the reader delivers.
TEST_F(ProjectRegister, RotatedMovieTakesItsDisplayedFrameSize) {
    useMovie("rotated.mov");
    const auto project = Project::registerReel(reel_.path(), registration());
    ASSERT_TRUE(project.ok());
    EXPECT_EQ(project->info().width, 180);
    EXPECT_EQ(project->info().height, 320);
}

TEST_F(ProjectRegister, RefusedMoviesWriteNothing) {
    struct RefusedCase {
        const char* name;
        const char* movie;  // null: raw.mov holds text, or is missing
        const char* rawText;
    };
    const RefusedCase cases[] = {
        {"audio only", "audio-only.mov", nullptr},
        {"zero length", "zero.mov", nullptr},
        {"not a movie", nullptr, "this is not a movie"},
        {"empty file", nullptr, ""},
        {"no raw.mov", nullptr, nullptr},
    };
    // Each case gets its own folder, seeded with an older project.json and an events.json. This
    // shows that a refusal neither replaces the older project file nor acts on the events.
    for (const auto& c : cases) {
        TempDir reel;
        if (c.movie) fs::copy_file(movies_->path() / c.movie, reel / "raw.mov");
        if (c.rawText) writeFile(reel / "raw.mov", c.rawText);
        writeFile(reel / "project.json", "{ \"old\": true }");
        writeFile(reel / "events.json", R"({"version":1,"duration":1,"cursor":[],"clicks":[[0.5]]})");
        const auto before = folderContents(reel.path());

        EXPECT_FALSE(Project::registerReel(reel.path(), registration()).ok()) << c.name;

        EXPECT_EQ(folderContents(reel.path()), before) << c.name;
    }
}

TEST_F(ProjectRegister, EditedProjectFileIsSetAsideAndReplacedByDefaults) {
    useMovie("silent.mov");
    ProjectInfo edited;
    edited.name = "Edited";
    edited.created = kRegisteredAt - hours(24);
    edited.duration = 6;
    edited.width = 320;
    edited.height = 180;
    edited.settings.padding = 0.2;
    edited.settings.cuts = {CutSegment{.start = 1, .end = 2}};
    ASSERT_TRUE(Project(reel_.path(), edited).save());
    const std::string editedBytes = readFile(reel_ / "project.json");
    // An earlier set-aside copy is there on purpose: the edited file must take its place rather
    // than being skipped.
    writeFile(reel_ / "project-damaged.json", "an older set-aside copy");

    const auto project = Project::registerReel(reel_.path(), registration());
    ASSERT_TRUE(project.ok());
    EXPECT_EQ(readFile(reel_ / "project-damaged.json"), editedBytes);
    const auto loaded = Project::load(reel_.path());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->info().name, "Onboarding");
    EXPECT_EQ(loaded->info().settings, ProjectSettings{});
    // Only the reel's own files remain: no temporary left behind.
    std::set<std::string> names;
    // Listing the folder catches any temporary file that a write-then-rename save might leave
    // behind.
    for (const auto& e : fs::directory_iterator(reel_.path())) names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"raw.mov", "project.json", "project-damaged.json"}));
}

TEST_F(ProjectRegister, DamagedProjectFileIsRebuilt) {
    useMovie("silent.mov");
    writeFile(reel_ / "project.json", "{\"name\": \"half");
    ASSERT_EQ(Project::inspect(reel_.path()).kind, Project::LoadResult::Kind::damaged);
    ASSERT_TRUE(Project::registerReel(reel_.path(), registration()).ok());
    EXPECT_EQ(readFile(reel_ / "project-damaged.json"), "{\"name\": \"half");
    EXPECT_EQ(Project::inspect(reel_.path()).kind, Project::LoadResult::Kind::ok);
}

TEST_F(ProjectRegister, WhenTheOldFileCannotBeSetAsideItStaysAsTheOnlyCopy) {
    useMovie("silent.mov");
    const std::string old = "{\"my\": \"only copy of an edited reel\"}";
    writeFile(reel_ / "project.json", old);
    // A non-empty folder under the set-aside name cannot be replaced by a file, even by root.
    fs::create_directory(reel_ / "project-damaged.json");
    writeFile(reel_ / "project-damaged.json" / "keep", "x");
    const auto before = folderContents(reel_.path());

    EXPECT_FALSE(Project::registerReel(reel_.path(), registration()).ok());
    EXPECT_EQ(readFile(reel_ / "project.json"), old);
    EXPECT_EQ(folderContents(reel_.path()), before);
}

TEST_F(ProjectRegister, NameThatCannotBeWrittenLeavesTheFolderAsItWas) {
    useMovie("silent.mov");
    writeFile(reel_ / "project.json", "old");
    const auto before = folderContents(reel_.path());
    auto r = registration();
    // A lone 0xFF byte is not valid UTF-8, so the name cannot be encoded as JSON text. The failure
    // must come before the old project.json is set aside.
    r.name = std::string("broken \xff text");
    EXPECT_FALSE(Project::registerReel(reel_.path(), r).ok());
    EXPECT_EQ(folderContents(reel_.path()), before);
}

}  // namespace
}  // namespace lumivid
