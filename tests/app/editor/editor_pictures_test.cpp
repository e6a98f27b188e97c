/*
 * Checks how the editor picks and makes its pictures: which thumbnail keys a shot and the first
 * grid get, which batches go to the work queue as shots change, which made picture answers a time,
 * a zoom shot's framing, and the renderer that framing shares with the player. By the cases, a key
 * is a quarter-second, rounded: a shot from 2 s to 10 s has its middle at 6 s, key 24. The
 * RecordedReel tests draw thumbnails and Look previews from a real 3 s movie, and get nothing when
 * stopped or when the movie is gone. The last test checks which threads the shared work pool uses.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <atomic>
#include <functional>

#include "app/editor/editor_pictures.h"
#include "core/looks/look.h"
#include "core/shots/storyboard.h"
#include "editor_harness.h"
#include "support/media_tools.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;
using test::waitUntil;

// Joins gtest with EditorHarness, whose open, openReady, work queue and thumbnailBatches the tests
// below use.
class EditorPicturesTest : public ::testing::Test, public EditorHarness {};

// Only the bounds are set; every other field keeps Shot's defaults.
Shot shotFrom(double start, double end) {
    Shot shot;
    shot.start = start;
    shot.end = end;
    return shot;
}

TEST(ThumbnailKeys, AShotsThumbnailIsItsMiddleButAtLeast0_8sInAndBefore0_05sFromItsEnd) {
    const struct {
        double start;
        double end;
        int key;
    } cases[] = {{2.0, 10.0, 24}, {2.0, 2.4, 9}, {2.0, 3.0, 11}, {0, 30, 60}, {29.5, 30, 120}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "–" << c.end);
        EXPECT_EQ(EditorPictures::shotThumbKey(shotFrom(c.start, c.end)), c.key);
    }
}

TEST(ThumbnailKeys, TheFirstLookSpreadsTwelveKeysOrOneASecondOverTheRecording) {
    const struct {
        double duration;
        std::vector<int> keys;
    } cases[] = {
        {30, {1, 11, 21, 31, 41, 51, 61, 71, 81, 91, 101, 111}},
        {5, {1, 5, 9, 13, 17}},
        {4.5, {1, 5, 9, 13, 17}},
        {12, {1, 5, 9, 13, 17, 21, 25, 29, 33, 37, 41, 45}},
        {0, {}},
    };
    // 30 s gives twelve keys, ten apart (2.5 s), from key 1 at 0.25 s. Both 5 s and 4.5 s give
    // five keys, one a second. 0 s gives none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duration);
        EXPECT_EQ(EditorPictures::gridKeys(c.duration), c.keys);
    }
    // However the step divides: twelve from twelve seconds on.
    for (const double duration : {14.0, 13.7, 60.1, 3600.0}) {
        EXPECT_EQ(EditorPictures::gridKeys(duration).size(), 12u) << duration;
    }
}

TEST_F(EditorPicturesTest, TheFirstRequestAsksForTheGridAndTheShotsLaterOnesForNewShotsOnly) {
    auto model = open(settingsWith([](ProjectSettings& s) { s.splits = {10, 20}; }));
    work->run(EditorJob::thumbnails);
    // The grid's keys 1…111 show a 30 s reel, so the first batch holds twelve grid keys plus the
    // three shot keys: fifteen.
    ASSERT_EQ(thumbnailBatches.size(), 1u);
    // Shots 0–10, 10–20, 20–30: keys 20, 60, 100, among the grid's.
    EXPECT_EQ(thumbnailBatches[0], (std::vector<int>{1, 11, 20, 21, 31, 41, 51, 60, 61, 71, 81, 91, 100, 101, 111}));
    EXPECT_EQ(model->thumbs().size(), 15u);

    // A split at 15: the shots 10–15 and 15–20 are new.
    model->seek(15);
    model->splitAtPlayhead();
    work->run(EditorJob::thumbnails);
    ASSERT_EQ(thumbnailBatches.size(), 2u);
    // 10–15 has its middle at 12.5 s, key 50; 15–20 has it at 17.5 s, key 70. Keys already made
    // are not asked for again.
    EXPECT_EQ(thumbnailBatches[1], (std::vector<int>{50, 70}));

    // A change that keeps the shots asks for nothing.
    model->setAspect(AspectRatio::square);
    EXPECT_EQ(work->held(EditorJob::thumbnails), 0u);
}

TEST_F(EditorPicturesTest, KeysAskedForWhileABatchRunsWaitForTheNextBatch) {
    auto model = open(settingsWith([](ProjectSettings& s) { s.splits = {10, 20}; }));
    // The first batch is still being made: the grid is not asked for again, only the new shots.
    model->seek(15);
    model->splitAtPlayhead();
    // Still one held job, the first batch, which has not run; the split's keys wait for the batch
    // after it instead of becoming a second job.
    EXPECT_EQ(work->held(EditorJob::thumbnails), 1u);
    work->run(EditorJob::thumbnails);
    // The second run makes the batch the split asked for, holding only the new shots' keys.
    work->run(EditorJob::thumbnails);
    ASSERT_EQ(thumbnailBatches.size(), 2u);
    EXPECT_EQ(thumbnailBatches[1], (std::vector<int>{50, 70}));
}

TEST_F(EditorPicturesTest, AThumbnailIsTheOneOfItsKeyElseOfTheNearestKey) {
    auto model = openReady(ProjectSettings{}, 4.0);
    // The first batch made keys 1, 5, 9, 13 (grid) and 8 (the one shot, 0–4 s).
    ASSERT_EQ(model->thumbs().size(), 5u);
    const auto picture = [&](int key) { return model->thumbs().at(key); };
    const struct {
        double at;
        int key;
    } cases[] = {{0.25, 1}, {2.0, 8}, {2.1, 8}, {3.1, 13}, {0, 1}, {10, 13}, {1.6, 5}, {-2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(model->thumb(c.at), picture(c.key));
    }
    // Keys 9 and 13 are equally near 11 (2.75 s): either will do.
    const QImage between = model->thumb(2.75);
    EXPECT_TRUE(between == picture(9) || between == picture(13));
}

TEST_F(EditorPicturesTest, NoThumbnailBeforeTheFirstArrive) {
    auto model = open();
    // open runs no job, so no thumbnail has been made yet.
    EXPECT_TRUE(model->thumb(3.1).isNull());
}

TEST_F(EditorPicturesTest, AZoomShotsFramingIsThePartOfTheRecordingItShows) {
    auto model = openReady(settingsWith([](ProjectSettings& s) {
        s.zooms = {ZoomSegment{Uuid::random(), 5, 15, 2.0}, ZoomSegment{Uuid::random(), 20, 25, 1.01}};
    }));
    const auto shotAt = [&](double t) { return *Storyboard::shot(t, model->shots()); };
    // Neither the shot with no zoom nor the one under the 1.01 zoom gets a framing.
    EXPECT_FALSE(model->framing(shotAt(2)));
    EXPECT_FALSE(model->framing(shotAt(22)));
    const auto framed = model->framing(shotAt(10));
    ASSERT_TRUE(framed);
    // No pointer: the zoom looks at the middle.
    EXPECT_NEAR(framed->x(), 0.25, 1e-9);
    EXPECT_NEAR(framed->y(), 0.25, 1e-9);
    // A 2.0 zoom shows half of each side, so a centred box starts a quarter in.
    EXPECT_NEAR(framed->width(), 0.5, 1e-9);
    EXPECT_NEAR(framed->height(), 0.5, 1e-9);
}

// A look is drawn by one renderer: the player's frames and every card's framing come from it,
// and a new look makes one new renderer, not one for the player and one for the cards.
TEST_F(EditorPicturesTest, ThePlayerAndTheCardsFramingShareOneRendererPerLook) {
    auto model = openReady(settingsWith([](ProjectSettings& s) { s.zooms = {ZoomSegment{Uuid::random(), 5, 15, 2.0}}; }));
    const Shot zoomShot = *Storyboard::shot(10, model->shots());
    ASSERT_TRUE(model->framing(zoomShot));
    ASSERT_NE(player->renderer, nullptr);
    // The same renderer object, compared as pointers, serves the player and the cards.
    EXPECT_EQ(model->preview().renderer(), player->renderer);

    QSignalSpy framing(&model->preview(), &PreviewSession::rendererChanged);
    model->edit([](ProjectSettings& s) { s.padding = 0.12; });
    clock.advance(0);
    // The edit is taken on the next timer turn; the look job then makes one renderer, and
    // rendererChanged fires once.
    work->run(EditorJob::look);
    EXPECT_EQ(framing.count(), 1);
    ASSERT_TRUE(model->framing(zoomShot));
    EXPECT_EQ(model->preview().renderer(), player->renderer);
    EXPECT_EQ(player->renderer->settings(), model->settings());
}

// --- The pictures of a real recording --------------------------------------------------------

class RecordedReel : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "reel");
        // 3 s at 640×360, 30 frames a second. reel() describes this movie and can claim another
        // duration.
        ASSERT_TRUE(test::makeTestMovie(dir / "reel" / "raw.mov", 3.0, 640, 360, 30));
    }
    Project reel(double duration = 3.0) {
        ProjectInfo info;
        info.name = "Recorded";
        info.duration = duration;
        info.width = 640;
        info.height = 360;
        return Project(dir / "reel", info);
    }
    test::TempDir dir;
};

TEST_F(RecordedReel, ThumbnailsAreFramesOfTheRecordingAtMost400PixelsASide) {
    // Keys 40, 2, 12 and 5 are 10 s, 0.5 s, 3 s and 1.25 s. 640×360 scaled to 400 wide is 400×225.
    const auto made = EditorPictures::makeThumbnails({reel(), {40, 2, 12, 5}, 3.0, nullptr});
    ASSERT_EQ(made.size(), 4u);
    for (const auto& [key, image] : made) {
        SCOPED_TRACE(key);
        EXPECT_EQ(image.size(), QSize(400, 225));
    }
    // Key 40 (10 s) lies past the end, and key 12 (3 s) at it: both show the last moment.
    EXPECT_EQ(made.at(40), made.at(12));
    EXPECT_NE(made.at(40), made.at(2));

    // A stop flag that is already set gives no pictures, and so does a missing movie.
    auto stop = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(EditorPictures::makeThumbnails({reel(), {2, 5}, 3.0, stop}).empty());
    std::filesystem::remove(dir / "reel" / "raw.mov");
    EXPECT_TRUE(EditorPictures::makeThumbnails({reel(), {2, 5}, 3.0, nullptr}).empty());
}

TEST_F(RecordedReel, LookPreviewsAreTheMomentFinishedWithEveryLook) {
    const auto previews =
        EditorPictures::renderLookPreviews({reel(), ProjectSettings{}, nullptr, 1.0, std::nullopt, nullptr});
    ASSERT_EQ(previews.size(), Look::all().size());
    for (const Look& look : Look::all()) {
        SCOPED_TRACE(look.name);
        ASSERT_TRUE(previews.contains(look.name));
        // 640×360 scaled to 420 wide is 420×236.25, made 236.
        EXPECT_EQ(previews.at(look.name).size(), QSize(420, 236));
    }
    auto stop = std::make_shared<std::atomic<bool>>(true);
    EXPECT_TRUE(
        EditorPictures::renderLookPreviews({reel(), ProjectSettings{}, nullptr, 1.0, std::nullopt, nullptr, stop})
            .empty());
    std::filesystem::remove(dir / "reel" / "raw.mov");
    EXPECT_TRUE(
        EditorPictures::renderLookPreviews({reel(), ProjectSettings{}, nullptr, 1.0, std::nullopt, nullptr}).empty());
}

// The moment the paused preview decoded is drawn as it is: the recording is not read again.
TEST_F(RecordedReel, LookPreviewsOfAShownMomentNeverReadTheRecording) {
    QImage decoded(640, 360, QImage::Format_RGB32);
    decoded.fill(Qt::darkCyan);
    EditorPictures::LookPreviewRequest request{reel(), ProjectSettings{}, nullptr, 1.0, std::nullopt, nullptr};
    // The decoded picture is given as the shown moment at 1.0 s and the movie is removed, so every
    // Look's preview can only come from that picture.
    request.shown = ShownSource{CompositionPictures{DecodedPicture(decoded), std::nullopt, 1.0, std::nullopt}};
    std::filesystem::remove(dir / "reel" / "raw.mov");
    const auto previews = EditorPictures::renderLookPreviews(request);
    ASSERT_EQ(previews.size(), Look::all().size());
    for (const Look& look : Look::all()) {
        SCOPED_TRACE(look.name);
        ASSERT_TRUE(previews.contains(look.name));
        EXPECT_EQ(previews.at(look.name).size(), QSize(420, 236));
    }
}

// The model on its real services, with the stand-in player: a recording opens with its
// timeline, thumbnails and Look previews, and closing writes the reel.
TEST_F(RecordedReel, OpensWithItsPicturesOnTheRealServicesAndIsWrittenOnClose) {
    EditorServices services;
    // Saving writes the encoded bytes straight to the project, ignoring the expected state.
    services.save = [](const Project& project, const std::string& bytes, const Project::Expected&) { return project.saveEncoded(bytes); };
    services.toaster = nullptr;  // the shared one
    EditorModel model(reel(), services);
    // Both kinds of picture are made on the work pool, so the test waits for them to arrive.
    ASSERT_TRUE(waitUntil([&] { return model.lookThumbs().size() == Look::all().size(); }));
    ASSERT_TRUE(waitUntil([&] { return !model.thumbs().empty(); }));
    EXPECT_FALSE(model.loadError());
    EXPECT_DOUBLE_EQ(model.map().compDuration(), 3.0);

    model.setAspect(AspectRatio::square);
    // close writes the reel, so a fresh load reads back the square aspect.
    model.close();
    const auto saved = Project::load(dir / "reel");
    ASSERT_TRUE(saved) << saved.error().describe();
    EXPECT_EQ(saved->info().settings.aspect, AspectRatio::square);
}

TEST(EditorWorkPool, AJobRunsOffTheMainThreadAndItsResultArrivesOnIt) {
    const auto main = QThread::currentThread();
    // Atomic because the pool thread writes it while this thread reads it. deliveredOn is written
    // on the main thread, so it can stay plain.
    std::atomic<QThread*> ranOn{nullptr};
    QThread* deliveredOn = nullptr;
    bool delivered = false;
    EditorWork::pool()->start(EditorJob::thumbnails, [&]() -> EditorWork::Delivery {
        ranOn = QThread::currentThread();
        return [&] {
            deliveredOn = QThread::currentThread();
            delivered = true;
        };
    });
    // The delivery is handed to the main thread, so the test waits for it there before checking
    // both threads.
    ASSERT_TRUE(waitUntil([&] { return delivered; }));
    EXPECT_NE(ranOn.load(), main);
    EXPECT_EQ(deliveredOn, main);
}

}  // namespace
}  // namespace lumivid
