#include "core/composition/reel_composition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "reel_fixtures.h"
#include "support/brought_movies.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// One 4 s reel with sound and a 3 s camera movie, shared by the suite; each test builds
// compositions over it with its own settings and camera offset.
class ReelCompositionTest : public test::SharedReelTest<ReelCompositionTest> {
public:
    static test::ReelSpec reelSpec() {
        return {.screen = {4.0, 30, true}, .camera = test::CountingMovie{3.0, 30, false}, .hasCamera = true};
    }

    static Project reel(double cameraOffset = 0, bool hasCamera = true) {
        Project project = *reel_;
        project.info().cameraOffset = cameraOffset;
        project.info().hasCamera = hasCamera;
        return project;
    }

    static ReelComposition build(const Project& project, const ProjectSettings& settings = {}) {
        auto built = ReelComposition::build(project, settings);
        EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
        return built.ok() ? *built : ReelComposition{};
    }
};

ProjectSettings withSpeed(double start, double end, double rate) {
    ProjectSettings s;
    s.speeds.push_back(SpeedSegment{Uuid::random(), start, end, rate});
    return s;
}

TEST_F(ReelCompositionTest, PiecesFollowTheMapForEveryTrack) {
    ProjectSettings settings;
    settings.trimStart = 0.5;
    settings.cuts.push_back(CutSegment{Uuid::random(), 1.5, 2.0});
    settings.speeds.push_back(SpeedSegment{Uuid::random(), 2.0, 3.0, 2.0});
    const ReelComposition c = build(reel(), settings);

    // Map pieces (0.5-1.5 at 0), (2-3 at 1, rate 2), (3-4 at 1.5): the screen and sound lay
    // each piece at its map place; the camera (3 s, offset 0) loses what lies past its end.
    const std::vector<CompositionPiece> expected{
        {0.5, 1.5, 0.0, 1.0, 0}, {2.0, 3.0, 1.0, 2.0, 1}, {3.0, 4.0, 1.5, 1.0, 2}};
    ASSERT_EQ(c.screen.size(), expected.size());
    ASSERT_EQ(c.sound.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(c.screen[i].sourceStart, expected[i].sourceStart, 1e-9) << i;
        EXPECT_NEAR(c.screen[i].sourceEnd, expected[i].sourceEnd, 1e-9) << i;
        EXPECT_NEAR(c.screen[i].outputStart, expected[i].outputStart, 1e-9) << i;
        EXPECT_EQ(c.screen[i].rate, expected[i].rate) << i;
        EXPECT_NEAR(c.sound[i].outputStart, expected[i].outputStart, 0.03) << i;
        EXPECT_NEAR(c.sound[i].outputEnd(), expected[i].outputEnd(), 0.03) << i;
    }
    EXPECT_NEAR(c.screen[1].outputDuration(), 0.5, 1e-9);  // 1 s at rate 2
    ASSERT_EQ(c.camera.size(), 2u);
    EXPECT_NEAR(c.camera[1].sourceEnd, 3.0, 1e-3);
    EXPECT_TRUE(c.hasAudio);
    EXPECT_TRUE(c.hasCamera());
    EXPECT_NEAR(c.duration(), 2.5, 1e-9);
}

TEST_F(ReelCompositionTest, SpedUpPiecesStartWhereTheMapPutsThem) {
    ProjectSettings settings = withSpeed(0.0, 1.0, 2.0);
    settings.speeds.push_back(SpeedSegment{Uuid::random(), 2.0, 3.0, 4.0});
    settings.speeds.push_back(SpeedSegment{Uuid::random(), 3.0, 4.0, 1.0005});
    const ReelComposition c = build(reel(), settings);
    ASSERT_EQ(c.screen.size(), c.map.pieces().size());
    for (std::size_t i = 0; i < c.screen.size(); ++i) {
        EXPECT_DOUBLE_EQ(c.screen[i].outputStart, c.map.pieces()[i].comp0) << i;
        EXPECT_DOUBLE_EQ(c.screen[i].rate, c.map.pieces()[i].rate) << i;
    }
    // The nearly normal rate still counts: its piece lasts its length on the map.
    EXPECT_NEAR(c.screen.back().outputDuration(), 1.0 / 1.0005, 1e-12);
}

struct CameraCase {
    const char* name;
    double offset;
    double outputSeconds;
    std::optional<double> cameraSeconds;  // camera-movie time shown, none for no camera
};

// A camera movie of 3 s beside a 4 s recording: camera time c shows source time c + offset.
const CameraCase kCameraCases[] = {
    {"in step", 0.0, 1.0, 1.0},
    {"positive offset, before the camera starts", 1.0, 0.5, std::nullopt},
    {"positive offset", 1.0, 2.0, 1.0},
    {"positive offset near the end", 1.0, 3.9, 2.9},
    {"negative offset", -0.5, 1.0, 1.5},
    {"negative offset past the camera's end", -0.5, 2.6, std::nullopt},
    {"no offset past the camera's end", 0.0, 3.5, std::nullopt},
};

TEST_F(ReelCompositionTest, CameraTimeFollowsTheOffsetAndItsOwnRange) {
    for (const auto& c : kCameraCases) {
        const ReelComposition composition = build(reel(c.offset));
        const auto seconds = composition.cameraTimeAt(c.outputSeconds);
        ASSERT_EQ(seconds.has_value(), c.cameraSeconds.has_value()) << c.name;
        if (seconds) {
            EXPECT_NEAR(*seconds, *c.cameraSeconds, 1e-9) << c.name;
        }
    }
}

TEST_F(ReelCompositionTest, CameraOverlapOfAHundredthOrLessGetsNoCamera) {
    // The camera (0-3 s) shows source 3.995-6.995 s: it overlaps the recording by 5 ms.
    const ReelComposition c = build(reel(3.995));
    EXPECT_TRUE(c.hasCamera());
    EXPECT_TRUE(c.camera.empty());
    EXPECT_FALSE(c.cameraTimeAt(3.998).has_value());
}

TEST_F(ReelCompositionTest, CameraFileAndFlagMustAgree) {
    // hasCamera false: the camera.mov on disk is ignored.
    EXPECT_FALSE(build(reel(0, false)).hasCamera());

    // hasCamera true without camera.mov: no camera and no error.
    test::TempDir dir;
    test::ReelSpec spec;
    spec.screen = {1.0, 30, false};
    spec.hasCamera = true;
    auto project = test::makeReel(dir / "reel", spec);
    ASSERT_TRUE(project.has_value());
    const ReelComposition c = build(*project);
    EXPECT_FALSE(c.hasCamera());
    EXPECT_FALSE(c.cameraTimeAt(0.5).has_value());
    EXPECT_FALSE(c.hasAudio);
    EXPECT_TRUE(c.sound.empty());
}

TEST_F(ReelCompositionTest, TrimmingEverythingAwayIsNoError) {
    ProjectSettings settings;
    settings.trimStart = 2.0;
    settings.trimEnd = 1.0;
    const ReelComposition c = build(reel(), settings);
    EXPECT_TRUE(c.map.pieces().empty());
    EXPECT_TRUE(c.screen.empty());
    EXPECT_FALSE(c.hasAudio);
    EXPECT_EQ(c.duration(), 0.0);
    EXPECT_FALSE(c.screenTimeAt(0.0).has_value());
}

TEST_F(ReelCompositionTest, ALayOnSourcesReadOnceEqualsAFullBuild) {
    const Result<ReelSources> sources = ReelSources::probe(reel());
    ASSERT_TRUE(sources.ok());
    for (const ProjectSettings& settings : {ProjectSettings{}, withSpeed(1, 2, 2.0)}) {
        const ReelComposition laid = ReelComposition::lay(*sources, settings);
        const ReelComposition built = build(reel(), settings);
        EXPECT_EQ(laid.screen, built.screen);
        EXPECT_EQ(laid.sound, built.sound);
        EXPECT_EQ(laid.camera, built.camera);
        EXPECT_EQ(laid.map.pieces(), built.map.pieces());
        EXPECT_EQ(laid.cameraURL, built.cameraURL);
    }
}

TEST(ReelSourcesOnce, ReadsAReelOnceFailureIncludedAndAnotherReelAfresh) {
    test::TempDir first;
    test::TempDir second;
    ReelSourcesOnce once;
    const Project missing(first.path(), ProjectInfo{});
    const Result<ReelSources>& failed = once.get(missing);
    ASSERT_FALSE(failed.ok());
    // A movie put there since is not read: the open reel keeps what it found.
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc=size=64x36:rate=10:duration=1", "-pix_fmt",
                                 "yuv420p", (first / "raw.mov").string()}));
    EXPECT_FALSE(once.get(missing).ok());
    // Another reel is read for itself.
    std::filesystem::copy_file(first / "raw.mov", second / "raw.mov");
    const Result<ReelSources>& other = once.get(Project(second.path(), ProjectInfo{}));
    ASSERT_TRUE(other.ok()) << other.error().message;
    EXPECT_NEAR(other->screenRange.end, 1.0, 0.05);
}

TEST(ReelCompositionBuild, ARecordingWithoutVideoFails) {
    test::TempDir dir;
    ASSERT_TRUE(test::runFfmpeg(
        {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", (dir / "raw.mov").string()}));
    ProjectInfo info;
    info.duration = 1;
    const auto built = ReelComposition::build(Project(dir.path(), info), {});
    ASSERT_FALSE(built.ok());
    EXPECT_TRUE(built.error().is(LumividCode::noVideoTrack));
    EXPECT_EQ(built.error().message, "The recording has no video track.");
}

TEST(ReelCompositionBuild, AMissingRecordingFailsWithTheMediaError) {
    test::TempDir dir;
    const auto built = ReelComposition::build(Project(dir.path(), ProjectInfo{}), {});
    ASSERT_FALSE(built.ok());
    EXPECT_EQ(built.error().domain, ErrorDomain::ffmpeg);
    // The full path says which file was missing; the message only names it.
    EXPECT_NE(built.error().cause.find((dir / "raw.mov").string()), std::string::npos) << built.error().cause;
}

TEST(ReelCompositionBuild, SoundThatMeetsNoKeptPieceLeavesNoSound) {
    // 3 s of video with 1 s of sound; keeping only 2-3 s keeps none of the sound.
    test::TempDir dir;
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=3", "-f", "lavfi", "-i",
                                 "sine=frequency=440:duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                 "yuv420p", "-c:a", "aac", (dir / "raw.mov").string()}));
    ProjectInfo info;
    info.duration = 3;
    ProjectSettings settings;
    settings.trimStart = 2.0;
    const auto built = ReelComposition::build(Project(dir.path(), info), settings);
    ASSERT_TRUE(built.ok()) << built.error().message;
    EXPECT_TRUE(built->soundRange.has_value());
    EXPECT_TRUE(built->sound.empty());
    EXPECT_FALSE(built->hasAudio);
    EXPECT_EQ(built->screen.size(), 1u);
}

// Source time 0 is the first picture, wherever the movie's own timeline begins: the reel is
// as long as the picture, its first moment shows the first picture, and the sound keeps its
// place against the pictures (the sound before the first picture is left out).
TEST(ReelCompositionBuild, TheReelBeginsAtTheFirstPicture) {
    test::TempDir dir;
    for (const test::Brought kind : {test::Brought::lateTs, test::Brought::lateMkv, test::Brought::lateWebm,
                                     test::Brought::soundPastPicture, test::Brought::plain}) {
        const test::BroughtMovie& movie = test::broughtMovie(kind);
        SCOPED_TRACE(movie.name);
        const auto folder = dir / movie.file;
        std::filesystem::create_directories(folder);
        const auto made = test::makeBroughtMovie(kind, folder);
        ASSERT_TRUE(made.has_value());
        std::filesystem::rename(*made, folder / "raw.mov");
        const std::string starts = test::runFfprobe({"-select_streams", "v:0", "-show_entries", "stream=start_time",
                                                     "-of", "csv=p=0", (folder / "raw.mov").string()});
        const double firstPicture = std::stod(starts);
        ProjectInfo info;
        info.duration = movie.pictureSeconds;
        const auto built = ReelComposition::build(Project(folder, info), {});
        ASSERT_TRUE(built.ok()) << built.error().describe();
        EXPECT_NEAR(built->duration(), movie.pictureSeconds, 0.034);
        EXPECT_NEAR(built->screenRange.start, firstPicture, 1e-6);
        const ShownFrame first = built->shownAt(0.0);
        EXPECT_DOUBLE_EQ(first.sourceSeconds, 0.0);
        ASSERT_TRUE(first.screenSeconds.has_value()) << "the first moment shows a picture";
        EXPECT_NEAR(*first.screenSeconds, firstPicture, 1e-9);
        const ShownFrame later = built->shownAt(0.5);
        ASSERT_TRUE(later.screenSeconds.has_value());
        EXPECT_NEAR(*later.screenSeconds, firstPicture + 0.5, 1e-9);
        // The sound plays the movie's own moment beside each picture, within the picture's extent.
        ASSERT_TRUE(built->hasAudio);
        ASSERT_EQ(built->sound.size(), 1u);
        EXPECT_NEAR(built->sound.front().sourceStart, std::max(firstPicture, built->soundRange->start), 1e-6);
        EXPECT_NEAR(built->sound.front().outputStart, built->sound.front().sourceStart - firstPicture, 1e-6);
        EXPECT_LE(built->sound.front().outputEnd(), built->duration() + 1e-6);
    }
}

}  // namespace
}  // namespace lumivid
