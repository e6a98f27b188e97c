/*
 * Checks Still, which takes one moment of a reel and makes a picture of it. Still::frame decodes a
 * SourceFrame holding a time, a screen picture and an optional camera picture, fitted to a size.
 * Still::render draws that frame onto a canvas with the project's settings and pointer events;
 * another overload takes a project and a time and does both steps in one call. The shared reel
 * draws a counting picture for each frame, so test::countedIndex reads back which source frame was
 * decoded. Stills are compared with what CompositionFrameSource gives for the unedited
 * composition, with renders made with and without a LayerCache, and with renders fed the whole
 * pointer log.
 */
#include "core/composition/still.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/composition/composition_frame_source.h"
#include "reel_fixtures.h"
#include "support/brought_movies.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A 3 s counting reel at 30 fps with a camera movie that began 1.5 s after the screen.
class StillTest : public test::SharedReelTest<StillTest> {
public:
    static test::ReelSpec reelSpec() {
        return {.screen = {3.0, 30, false},
                .camera = test::CountingMovie{3.0, 30, false},
                .cameraOffset = 1.5,
                .hasCamera = true};
    }
};

// One row per clamp check: the project's duration is set to recordedSeconds, Still::frame is asked
// for `at`, and it must report `time` and decode counted frame `frame`.
struct ClampCase {
    const char* name;
    double recordedSeconds;  // the project's duration
    double at;
    double time;  // the time decoded and reported
    int frame;
};

// The expected values fit a clamp of the asked time to between 0 and the duration less 0.02 s.
// Times at or past the end of 3 s give 2.98 s, which is counted frame floor(2.98 × 30) = 89. For a
// 0.01 s reel that upper bound is below zero, so 0 s and frame 0 are expected.
const ClampCase kClampCases[] = {
    {"inside", 3.0, 1.5, 1.5, 45},
    {"before the start", 3.0, -1.0, 0.0, 0},
    {"past the end", 3.0, 10.0, 2.98, 89},
    {"at the end", 3.0, 3.0, 2.98, 89},
    {"a reel of a hundredth of a second", 0.01, 0.5, 0.0, 0},
};

TEST_F(StillTest, TimesAreClampedToTheRecording) {
    for (const auto& c : kClampCases) {
        // Works on a copy of the shared reel, so each case can set its own duration.
        Project project = *reel_;
        project.info().duration = c.recordedSeconds;
        // CameraPicture::skip asks for no camera picture, and the last check confirms none comes
        // back even though this reel has a camera. 1920 is the size limit checked in
        // DecodingFitsTheLargestSide.
        const auto frame = Still::frame(project, c.at, CameraPicture::skip, 1920);
        ASSERT_TRUE(frame.ok()) << c.name;
        EXPECT_NEAR(frame->time, c.time, 1e-12) << c.name;
        EXPECT_EQ(test::countedIndex(frame->screen), c.frame) << c.name;
        EXPECT_FALSE(frame->camera.has_value()) << c.name;
    }
}

TEST_F(StillTest, CameraIsDecodedAtItsOwnTime) {
    // Offset 1.5 s: source 1 s is before the camera began (decoded at its start), 2.5 s is
    // camera time 1 s.
    const std::pair<double, int> cases[] = {{1.0, 0}, {2.5, 30}};
    for (const auto& [at, cameraFrame] : cases) {
        // CameraPicture::include must yield a camera picture in both cases, even at a time before
        // the camera began.
        const auto frame = Still::frame(*reel_, at, CameraPicture::include, 1920);
        ASSERT_TRUE(frame.ok());
        ASSERT_TRUE(frame->camera.has_value()) << at;
        EXPECT_EQ(test::countedIndex(*frame->camera), cameraFrame) << at;
    }
}

TEST_F(StillTest, AStillShowsWhatTheUneditedCompositionShowsThen) {
    // `{}` gives the unedited composition the test's name refers to, so composition time equals
    // source time and picturesAt(at) can be matched against Still::frame at the same `at`.
    auto composition = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(composition.ok());
    auto source = CompositionFrameSource::open(*composition, reel_->sourceSize());
    ASSERT_TRUE(source.ok());
    // These times straddle the camera's start at 1.5 s and include 2.98 s, the last time a still
    // reports for this 3 s reel.
    for (const double at : {0.0, 1.49, 1.5, 2.98}) {
        SCOPED_TRACE(at);
        const auto still = Still::frame(*reel_, at, CameraPicture::include, 1920);
        auto pictures = source->picturesAt(at);
        ASSERT_TRUE(still && pictures.ok());
        // The check is exact equality: the still's time and the composition's source time must
        // agree, not merely be close.
        EXPECT_EQ(still->time, pictures->sourceSeconds);
        EXPECT_EQ(test::countedIndex(still->screen), test::countedIndex(pictures->screen.toImage()));
        // Where the composition has a camera picture, the still has the same one.
        if (pictures->camera) {
            ASSERT_TRUE(still->camera.has_value());
            EXPECT_EQ(test::countedIndex(*still->camera), test::countedIndex(pictures->camera->toImage()));
        }
    }
}

// Two settings that differ only in padding are each rendered through a shared cache and without
// one. The pictures must match. The cache counts must show the backdrop built once, with counts
// {1, 1}, while stageBase is built twice, once per padding.
TEST_F(StillTest, StillsDrawnWithOneCacheShareTheirLayers) {
    const auto decoded = Still::frame(*reel_, 1.0, CameraPicture::skip, 1920);
    ASSERT_TRUE(decoded.ok());
    const RecordingEvents events = reel_->loadEvents();
    // One cache is shared by the renders of both settings; the renders given a bare FillMode use
    // none and serve as the baseline.
    auto cache = std::make_shared<LayerCache>();
    ProjectSettings roomy;
    ProjectSettings tight = roomy;
    tight.padding = 0.02;
    for (const ProjectSettings& settings : {roomy, tight}) {
        const auto shared =
            Still::render(*decoded, *reel_, events, settings, 320, std::nullopt, {FillMode::fit, cache});
        const auto alone = Still::render(*decoded, *reel_, events, settings, 320, std::nullopt, FillMode::fit);
        ASSERT_TRUE(shared && alone);
        EXPECT_EQ(*shared, *alone);
    }
    // The backdrop is the same for both; the frame's shadow is not.
    EXPECT_EQ(cache->counts(LayerKind::backdrop), (LayerCache::Counts{1, 1}));
    EXPECT_EQ(cache->counts(LayerKind::stageBase).builds, 2);
}

TEST_F(StillTest, DecodingFitsTheLargestSide) {
    // 80 bounds the longer side; this 16:9 reel comes back as 80 × 45.
    const auto frame = Still::frame(*reel_, 0.5, CameraPicture::skip, 80);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->screen.size(), QSize(80, 45));
}

TEST_F(StillTest, DrawsOnTheCanvasOfTheLongSide) {
    ProjectSettings settings;
    settings.aspect = AspectRatio::square;
    // This overload decodes and draws in one call. 320 is the canvas's long side, and a square
    // aspect makes both sides 320.
    const auto image = Still::render(*reel_, 1.0, 320, settings, FillMode::fit);
    ASSERT_TRUE(image.ok());
    EXPECT_EQ(image->size(), QSize(320, 320));
}

TEST_F(StillTest, CameraIsDrawnOnlyWhenTheSettingsShowIt) {
    const auto withCamera = Still::frame(*reel_, 2.5, CameraPicture::include, 1920);
    // withoutCamera is the same decoded frame with its camera picture removed, so the two renders
    // differ in nothing but the camera.
    auto withoutCamera = withCamera;
    ASSERT_TRUE(withCamera && withCamera->camera);
    withoutCamera->camera.reset();
    const auto events = RecordingEvents::empty();
    for (const bool show : {true, false}) {
        ProjectSettings settings;
        settings.showCamera = show;
        const auto a = Still::render(*withCamera, *reel_, events, settings, 320, std::nullopt, FillMode::fit);
        const auto b = Still::render(*withoutCamera, *reel_, events, settings, 320, std::nullopt, FillMode::fit);
        ASSERT_TRUE(a && b);
        // With showCamera on, the renders must differ, which shows the camera is drawn. With it
        // off, they must be equal, which shows the camera is ignored.
        EXPECT_EQ(*a == *b, !show) << "showCamera " << show;
    }
}

TEST_F(StillTest, MissingPiecesStillGiveAPicture) {
    // No events.json in the fixture, and a wallpaper backdrop with no desktop picture.
    ProjectSettings settings;
    // A wallpaper backdrop with no desktop picture to show must still give a non-null image rather
    // than an error.
    settings.background = BackgroundKind::wallpaper;
    const auto image = Still::render(*reel_, 1.0, 160, settings, FillMode::fill);
    ASSERT_TRUE(image.ok());
    EXPECT_FALSE(image->isNull());
}

// The editor opens on its first moment: its preview, its Look previews and its storyboard
// cards are stills of the movie's first picture, wherever the movie's own timeline begins.
TEST(Still, TheFirstMomentShowsTheFirstPicture) {
    test::TempDir dir;
    for (const test::Brought kind : {test::Brought::lateTs, test::Brought::lateMkv, test::Brought::lateWebm}) {
        const test::BroughtMovie& movie = test::broughtMovie(kind);
        SCOPED_TRACE(movie.name);
        const auto folder = dir / movie.file;
        std::filesystem::create_directories(folder);
        const auto made = test::makeBroughtMovie(kind, folder);
        ASSERT_TRUE(made.has_value());
        // Renamed to raw.mov so that the Project built on this folder finds it as its recording.
        std::filesystem::rename(*made, folder / "raw.mov");
        ProjectInfo info;
        // The duration is the length of the picture, not of the file; the size is given here
        // rather than probed.
        info.duration = movie.pictureSeconds;
        info.width = 160;
        info.height = 90;
        const Project project(folder, info);
        const auto frame = Still::frame(project, 0.0, CameraPicture::skip, 640);
        ASSERT_TRUE(frame.ok()) << frame.error().describe();
        // The brought movies' first picture is flat red, so the centre pixel must be strongly red
        // and weakly green. A black or blank first frame fails this check.
        const QRgb middle = frame->screen.pixel(frame->screen.width() / 2, frame->screen.height() / 2);
        EXPECT_GT(qRed(middle), 160);
        EXPECT_LT(qGreen(middle), 110);
        // And what the preview draws of that moment.
        auto composition = ReelComposition::build(project, {});
        ASSERT_TRUE(composition.ok());
        auto source = CompositionFrameSource::open(*composition, project.sourceSize());
        ASSERT_TRUE(source.ok());
        auto pictures = source->picturesAt(0.0);
        ASSERT_TRUE(pictures.ok());
        const QImage shown = pictures->screen.toImage();
        EXPECT_GT(qRed(shown.pixel(shown.width() / 2, shown.height() / 2)), 160) << "the preview's first frame";
    }
}

TEST(Still, AMissingRecordingGivesNothing) {
    test::TempDir dir;
    ProjectInfo info;
    info.duration = 3;
    info.width = 160;
    info.height = 90;
    // The folder holds no recording, so both the decode and the one-call render must report
    // failure rather than an image.
    const Project project(dir.path(), info);
    EXPECT_FALSE(Still::frame(project, 1.0, CameraPicture::include, 640).ok());
    EXPECT_FALSE(Still::render(project, 1.0, 640, std::nullopt, FillMode::fit).ok());
}

// A still reads only the rows of the pointer log near its moment; it must draw what the whole
// log draws. The log: the pointer circling from 10 s to 50 s, 60 rows a second, clicks at 22,
// 24.5 and 30.2 s.
TEST_F(StillTest, AStillDrawsFromItsRowsWhatTheWholeLogDraws) {
    test::TempDir dir;
    std::vector<RecordingEvents::Row> cursor;
    // i from 600 to 3000 at 60 rows a second gives times from 10 s to 50 s, 2401 rows in all. The
    // position 0.5 + 0.3 cos t, 0.5 + 0.3 sin 1.3t keeps the pointer inside the unit square and
    // always moving.
    for (int i = 600; i <= 3000; ++i) {
        const double t = i / 60.0;
        cursor.push_back({t, 0.5 + 0.3 * std::cos(t), 0.5 + 0.3 * std::sin(1.3 * t)});
    }
    // A sample rate of 60, the cursor rows, then three clicks, each given as a time and two
    // coordinates.
    const RecordingEvents log(60, cursor, {{22, 0.3, 0.6}, {24.5, 0.7, 0.4}, {30.2, 0.5, 0.5}});
    // Uses the reel's info but an empty temporary folder, so loadEvents reads only the log written
    // on the next line.
    const Project windowed(dir.path(), reel_->info());
    test::writeFile(windowed.eventsURL(), *log.encodeFile());

    ZoomSegment zoom;
    zoom.start = 20;
    zoom.end = 26;
    zoom.scale = 2.5;
    struct Case {
        const char* name;
        double at;
        bool zoomed;
        bool followCursor;
    };
    // 5 s and 55 s lie outside the log's 10–50 s. 22.3 s is 0.3 s after the click at 22 s and
    // inside the 20–26 s zoom. 30.4 s is 0.2 s after the click at 30.2 s.
    const Case cases[] = {
        {"the pointer moving, a ripple fading", 30.4, false, true},
        {"before the first row", 5, false, true},
        {"after the last row", 55, false, true},
        {"a zoom following the pointer", 23, true, true},
        {"a zoom framed by its clicks, one rippling", 22.3, true, false},
    };
    const auto decoded = Still::frame(*reel_, 1.0, CameraPicture::skip, 320);
    ASSERT_TRUE(decoded.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        settings.followCursor = c.followCursor;
        if (c.zoomed) settings.zooms = {zoom};
        // The picture decoded at 1.0 s is reused and only its time is moved. The three renders
        // therefore share a picture, and any difference between them comes from the pointer log.
        SourceFrame frame = *decoded;
        frame.time = c.at;
        // eventsShownAt gives the window of the log this moment needs under these settings.
        // Loading only that window must give fewer than 2401 / 4 = 600 rows.
        const RecordingEvents rows = windowed.loadEvents(Still::eventsShownAt(c.at, settings));
        EXPECT_LT(rows.cursor.size(), log.cursor.size() / 4);
        const auto fromRows = Still::render(frame, windowed, rows, settings, 320, std::nullopt, FillMode::fit);
        const auto fromAll = Still::render(frame, windowed, log, settings, 320, std::nullopt, FillMode::fit);
        const auto withoutLog =
            Still::render(frame, windowed, RecordingEvents::empty(), settings, 320, std::nullopt, FillMode::fit);
        ASSERT_TRUE(fromRows && fromAll && withoutLog);
        EXPECT_EQ(*fromRows, *fromAll);
        // The pointer is drawn: the comparison is about it.
        EXPECT_NE(*fromAll, *withoutLog);
    }
}

}  // namespace
}  // namespace lumivid
