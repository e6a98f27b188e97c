#include <gtest/gtest.h>
#include <QSignalSpy>

#include <cmath>
#include <limits>

#include "core/looks/look.h"
#include "core/shots/storyboard.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

class EditorPlayback : public ::testing::Test, public EditorHarness {};

TEST_F(EditorPlayback, OpeningBuildsThePreviewAndAsksForPictures) {
    auto model = open();
    EXPECT_EQ(work->held(EditorJob::composition), 1u);
    EXPECT_EQ(work->held(EditorJob::thumbnails), 1u);
    // The pointer log is read with the first build, off the main thread; until then the reel
    // has none, and no Look preview is drawn without it.
    EXPECT_FALSE(model->eventsLoaded());
    EXPECT_TRUE(model->events().cursor.empty());
    clock.advance(1000);
    EXPECT_EQ(work->held(EditorJob::lookPreviews), 0u);

    QSignalSpy loaded(&model->preview(), &PreviewSession::eventsChanged);
    work->run(EditorJob::composition);
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_TRUE(model->eventsLoaded());
    EXPECT_EQ(player->replaces, 1);
    EXPECT_EQ(player->size, QSize(1600, 900));
    EXPECT_FALSE(model->loadError());
    // The Look previews follow 0.3 s after the log came in (the build's seek asks again at 0.35 s).
    clock.advance(299);
    EXPECT_EQ(work->held(EditorJob::lookPreviews), 0u);
    clock.advance(51);
    EXPECT_EQ(work->held(EditorJob::lookPreviews), 1u);

    model->close();
}

// Whether the camera movie is there is asked once, with the first build (off the main thread in
// the application), never again at a settings change: the views ask the model.
TEST_F(EditorPlayback, TheCameraMovieIsLookedForOnceWithTheFirstBuild) {
    const struct {
        const char* name;
        bool recorded;
        bool there;
        int asks;
        bool available;
    } cases[] = {
        {"recorded without the camera", false, true, 0, false},
        {"recorded with it, its movie there", true, true, 1, true},
        {"recorded with it, its movie gone", true, false, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asks = 0;
        EditorServices services = this->services();
        services.cameraMovieThere = [&asks, there = c.there](const Project&) {
            ++asks;
            return there;
        };
        ProjectInfo info;
        info.name = "Onboarding";
        info.duration = 30;
        info.width = 1920;
        info.height = 1080;
        info.hasCamera = c.recorded;
        projectFile = info.encodeFile().value();
        EditorModel model(Project(dir / "reel", info), services);
        // Until the first build has looked, the project's word stands.
        EXPECT_EQ(model.cameraAvailable(), c.recorded);
        settle();
        EXPECT_EQ(asks, c.asks);
        EXPECT_EQ(model.cameraAvailable(), c.available);
        for (const double padding : {0.05, 0.1, 0.15}) {
            test::writeSettings(model, settingsWith([padding](ProjectSettings& s) { s.padding = padding; }));
            settle();
        }
        EXPECT_EQ(asks, c.asks);
        EXPECT_EQ(model.cameraAvailable(), c.available);
        model.close();
        settle();
    }
}

TEST_F(EditorPlayback, SeekHoldsThePlayheadToTheRecordingAndSeeksThePlayerInOutputTime) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double to;
        double playhead;
        double output;  // a trim of 2 s at the start: output time is source time less 2
    } cases[] = {
        {-3, 0, 0}, {5, 5, 3}, {29.5, 29.5, 27.5}, {45, 30, 28}, {nan, 0, 0}, {inf, 30, 28}, {-inf, 0, 0},
    };
    auto model = openReady(settingsWith([](ProjectSettings& s) { s.trimStart = 2; }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        model->seek(c.to);
        EXPECT_DOUBLE_EQ(model->clock().time(), c.playhead);
        ASSERT_FALSE(player->seeks.empty());
        EXPECT_DOUBLE_EQ(player->seeks.back(), c.output);
    }
}

TEST_F(EditorPlayback, ASeekWhilePausedAsksForLookPreviewsOfThatMomentAndNoneWhilePlaying) {
    auto model = openReady();
    model->seek(4);
    clock.advance(349);
    EXPECT_TRUE(lookRequests.empty());
    clock.advance(1);
    settle();
    EXPECT_EQ(lookRequests, std::vector<double>{4});

    // Three seeks within 0.35 s: one render, of the last.
    lookRequests.clear();
    model->seek(6);
    clock.advance(100);
    model->seek(7);
    clock.advance(100);
    model->seek(8);
    clock.advance(1000);
    settle();
    EXPECT_EQ(lookRequests, std::vector<double>{8});

    lookRequests.clear();
    model->togglePlay();
    model->seek(12);
    clock.advance(1000);
    settle();
    EXPECT_TRUE(lookRequests.empty());
}

// The Look previews draw the moment the paused preview decoded when it shows the playhead, and
// decode it themselves otherwise.
TEST_F(EditorPlayback, LookPreviewsTakeThePreviewsDecodedMomentWhenItShowsThePlayhead) {
    const struct {
        const char* name;
        std::optional<double> shownAt;  // source seconds of the preview's decoded moment
        std::optional<double> handed;
    } cases[] = {
        {"the playhead's frame", 4.01, 4.01},
        {"another moment", 9.0, std::nullopt},
        {"nothing shown yet", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        player->shown.reset();
        if (c.shownAt) {
            player->shown = ShownSource{
                CompositionPictures{DecodedPicture(QImage(16, 9, QImage::Format_RGB32)), std::nullopt, *c.shownAt, std::nullopt}};
        }
        model->seek(4);
        clock.advance(350);
        settle();
        ASSERT_EQ(lookShown.size(), 1u);
        EXPECT_EQ(lookShown[0], c.handed);
        model->close();
        forget();
    }
}

// A giant recording's Look previews wait for the paused preview's first picture of their moment
// instead of decoding a full-size picture beside the preview's decoder as it fills up; its next
// frame ends the wait whatever it shows, and so does a long wait. A preview that shows another
// moment already, or cannot open, leaves them to decode their own at once.
TEST_F(EditorPlayback, AGiantRecordingsLookPreviewsWaitForThePreviewsPicture) {
    const auto shownAt = [](double seconds) {
        return ShownSource{CompositionPictures{DecodedPicture(QImage(16, 9, QImage::Format_RGB32)), std::nullopt,
                                               seconds, std::nullopt}};
    };
    const struct {
        const char* name;
        QSize size;
        std::optional<double> shownBefore;  // the moment on screen when they are asked for
        bool waits;
        std::optional<double> shownNext;  // the moment behind the preview's next frame; none: no frame
        std::optional<double> handed;
    } cases[] = {
        {"the playhead's frame comes", {8192, 8192}, std::nullopt, true, 4.01, 4.01},
        {"another moment comes", {8192, 8192}, std::nullopt, true, 9.0, std::nullopt},
        {"no frame for a long while", {8192, 8192}, std::nullopt, true, std::nullopt, std::nullopt},
        {"another moment on screen already", {8192, 8192}, 9.0, false, std::nullopt, std::nullopt},
        {"an ordinary recording does not wait", {3840, 2160}, std::nullopt, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reelSize = c.size;
        auto model = openReady();
        player->shown.reset();
        if (c.shownBefore) player->shown = shownAt(*c.shownBefore);
        model->seek(4);
        clock.advance(350);
        settle();
        EXPECT_EQ(lookShown.empty(), c.waits);
        if (c.waits) {
            if (c.shownNext) {
                player->shown = shownAt(*c.shownNext);
                player->frames.push_back({std::make_shared<const QImage>(16, 9, QImage::Format_RGB32), 4, 240});
                clock.advance(17);
            } else {
                clock.advance(29'000);
                settle();
                EXPECT_TRUE(lookShown.empty()) << "still waiting";
                clock.advance(1'000);
            }
            settle();
        }
        ASSERT_EQ(lookShown.size(), 1u);
        EXPECT_EQ(lookShown[0], c.handed);
        model->close();
        forget();
    }

    // The preview never opens: nothing would end a wait.
    reelSize = {8192, 8192};
    player->replaceFails = Error(ErrorDomain::ffmpeg, "The recording could not be opened.");
    auto model = open();
    settle();
    clock.advance(1000);
    settle();
    ASSERT_TRUE(model->loadError().has_value());
    EXPECT_EQ(lookShown, std::vector<std::optional<double>>{std::nullopt});
    model->close();
}

TEST_F(EditorPlayback, SelectSetsTheShotsMiddleAndPutsThePlayheadJustInsideIt) {
    const auto shot = [](double start, double end) {
        Shot s;
        s.number = 2;
        s.start = start;
        s.end = end;
        return s;
    };
    const struct {
        const char* name;
        std::optional<Shot> shot;
        bool seek;
        std::optional<double> selected;
        double playhead;  // from 20
    } cases[] = {
        {"long shot", shot(4, 12), true, 8.0, 4.05},
        {"short shot", shot(4, 4.12), true, 4.06, 4.03},
        {"no shot", std::nullopt, true, std::nullopt, 20},
        {"without seeking", shot(4, 12), false, 8.0, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        model->seek(20);
        model->select(shot(1, 2), false);
        model->select(c.shot, c.seek);
        // The selection is the reel's own shot holding the one picked, and reads its middle.
        ASSERT_EQ(model->selectedShotTime().has_value(), c.selected.has_value());
        if (c.selected) {
            const std::optional<Shot> holding = Storyboard::shot(*c.selected, model->shots());
            ASSERT_TRUE(holding);
            EXPECT_NEAR(*model->selectedShotTime(), holding->mid(), 1e-9);
        }
        EXPECT_NEAR(model->clock().time(), c.playhead, 1e-9);
        model->close();
    }
}

TEST_F(EditorPlayback, PlayAtTheEndStartsAgainFromTheFirstKeptPiece) {
    const struct {
        const char* name;
        ProjectSettings settings;
        double playhead;
        double startsFrom;
    } cases[] = {
        {"at the end", settingsWith([](ProjectSettings& s) { s.trimStart = 2; }), 30, 2},
        {"within 0.05 s of it", settingsWith([](ProjectSettings& s) { s.trimStart = 2; }), 29.96, 2},
        {"past the trimmed end", settingsWith([](ProjectSettings& s) { s.trimEnd = 20; }), 25, 0},
        {"in the middle", settingsWith([](ProjectSettings& s) { s.trimStart = 2; }), 10, 10},
        {"cut at the start", settingsWith([](ProjectSettings& s) {
             s.cuts = {CutSegment{Uuid::random(), 0, 3}};
         }),
         30, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(c.settings);
        model->seek(c.playhead);
        model->togglePlay();
        EXPECT_TRUE(model->clock().isPlaying());
        EXPECT_TRUE(player->playing);
        EXPECT_NEAR(model->clock().time(), c.startsFrom, 1e-9);
        model->togglePlay();
        EXPECT_FALSE(model->clock().isPlaying());
        EXPECT_FALSE(player->playing);
        model->close();
    }
}

TEST_F(EditorPlayback, WhilePlayingThePlayheadFollowsThePlayerInStepsOverAHundredthOfASecond) {
    const struct {
        double playerTime;
        double playhead;
    } steps[] = {{3.005, 5.0}, {3.02, 5.02}, {3.025, 5.02}, {4.0, 6.0}};
    auto model = openReady(settingsWith([](ProjectSettings& s) { s.trimStart = 2; }));
    model->seek(5);  // the player stands at output second 3
    model->togglePlay();
    player->time = 5.0 - 2;
    model->pullFrame();
    QSignalSpy moves(&model->clock(), &PlaybackClock::timeChanged);
    int told = 0;
    double last = model->clock().time();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.playerTime);
        player->time = step.playerTime;
        model->pullFrame();
        if (model->clock().time() != last) ++told;
        last = model->clock().time();
        EXPECT_NEAR(model->clock().time(), step.playhead, 1e-9);
    }
    EXPECT_EQ(moves.count(), told);
}

TEST_F(EditorPlayback, WhenThePlayerStopsAtTheEndPlaybackEndsThereAndTheLookPreviewsFollow) {
    auto model = openReady();
    model->togglePlay();
    player->time = 29.99;
    player->playing = false;  // the player pauses itself at the end
    model->pullFrame();
    EXPECT_FALSE(model->clock().isPlaying());
    EXPECT_NEAR(model->clock().time(), 29.99, 1e-9);
    clock.advance(300);
    settle();
    ASSERT_EQ(lookRequests.size(), 1u);
    EXPECT_NEAR(lookRequests[0], 29.99, 1e-9);
}

TEST_F(EditorPlayback, FramesGoToThePreviewSixtyTimesASecondUntilTheModelCloses) {
    auto model = openReady();
    std::vector<const QImage*> shown;
    QObject::connect(&model->preview(), &PreviewSession::frameReady,
                     [&](const std::shared_ptr<const QImage>& frame) { shown.push_back(frame.get()); });
    const auto first = std::make_shared<const QImage>(16, 9, QImage::Format_RGB32);
    const auto second = std::make_shared<const QImage>(16, 9, QImage::Format_RGB32);
    player->frames.push_back({first, 0, 0});
    clock.advance(17);
    EXPECT_EQ(shown, std::vector<const QImage*>{first.get()});
    player->frames.push_back({second, 1.0 / 60, 1});
    clock.advance(17);
    EXPECT_EQ(shown, (std::vector<const QImage*>{first.get(), second.get()}));

    player->frames.push_back({first, 2.0 / 60, 2});
    model->close();
    clock.advance(100);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

// A new look's renderer smooths the pointer's whole path again: it is made off the main thread,
// one at a time, and a drag's steps that come while one is made wait for it; only the newest
// of them is made next.
TEST_F(EditorPlayback, ALookDragMakesOneRendererAtATimeTheNewestLast) {
    auto model = openReady();
    model->beginGesture(QStringLiteral("Smoothing"));
    model->update([](ProjectSettings& s) { s.cursorSmoothing = 0.2; });
    clock.advance(0);
    EXPECT_EQ(work->held(EditorJob::look), 1u);
    for (const double smoothing : {0.3, 0.4, 0.5}) {
        model->update([&](ProjectSettings& s) { s.cursorSmoothing = smoothing; });
        clock.advance(0);
    }
    EXPECT_EQ(work->held(EditorJob::look), 1u);
    // The first one is out of date once it is made: the newest is made in its place.
    EXPECT_EQ(work->run(EditorJob::look), 1);
    EXPECT_EQ(player->renderers, 0);
    EXPECT_EQ(work->run(EditorJob::look), 1);
    EXPECT_EQ(player->renderers, 1);
    EXPECT_EQ(player->renderer->settings().cursorSmoothing, 0.5);
    model->commit();
    clock.advance(0);
    EXPECT_EQ(work->held(EditorJob::look), 0u);
}

// A Look clicked as the reel opens shows on the paused stage as soon as the preview has a
// picture: whether it comes before the first build is back, before the first frame shows, or
// after it, the player is asked to draw with the new Look and the stage's last frame is one
// drawn with it.
TEST_F(EditorPlayback, ALookClickedAsTheReelOpensShowsOnThePausedStage) {
    enum class Comes { beforeTheBuild, beforeTheFirstFrame, afterTheFirstFrame };
    const struct {
        const char* name;
        Comes comes;
    } cases[] = {
        {"before the first build is back", Comes::beforeTheBuild},
        {"before the first frame", Comes::beforeTheFirstFrame},
        {"after the first frame", Comes::afterTheFirstFrame},
    };
    const Look& opened = Look::all()[0];
    const Look& clicked = Look::all()[3];
    ASSERT_FALSE(clicked.matches(opened.applied({})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player = std::make_shared<test::PlayerScript>();
        player->draws = true;
        auto model = open(opened.applied({}));
        std::shared_ptr<const QImage> onStage;
        QObject::connect(&model->preview(), &PreviewSession::frameReady,
                         [&](std::shared_ptr<const QImage> frame) { onStage = std::move(frame); });
        const auto lookOnStage = [&] { return onStage ? onStage->text(QStringLiteral("look")).toStdString() : ""; };

        if (c.comes == Comes::beforeTheBuild) model->applyLook(clicked);
        clock.advance(0);
        work->run(EditorJob::composition);
        if (c.comes == Comes::beforeTheFirstFrame) model->applyLook(clicked);
        if (c.comes == Comes::afterTheFirstFrame) {
            clock.advance(17);
            EXPECT_EQ(lookOnStage(), opened.name);
            model->applyLook(clicked);
        }
        // The look's renderer is made and the paused stage pulls what the player has.
        for (int turn = 0; turn < 3; ++turn) {
            clock.advance(17);
            settle();
        }
        clock.advance(17);

        ASSERT_NE(player->renderer, nullptr);
        EXPECT_TRUE(clicked.matches(player->renderer->settings()));
        EXPECT_EQ(lookOnStage(), clicked.name);
        model->close();
        settle();
    }
}

TEST_F(EditorPlayback, LookChangesInOneTurnOfTheEventLoopGiveThePlayerOneNewLook) {
    auto model = openReady();
    test::writeSettings(*model, settingsWith([](ProjectSettings& s) { s.padding = 0.1; }));
    test::writeSettings(*model, settingsWith([](ProjectSettings& s) { s.padding = 0.12; }));
    test::writeSettings(*model, settingsWith([](ProjectSettings& s) {
        s.padding = 0.12;
        s.aspect = AspectRatio::tall;
    }));
    EXPECT_EQ(player->renderers, 0);
    clock.advance(0);
    EXPECT_EQ(work->run(EditorJob::look), 1);
    EXPECT_EQ(player->renderers, 1);
    // Made with the settings as they were when the swap ran.
    EXPECT_EQ(player->size, QSize(900, 1600));
    EXPECT_EQ(builds, 0);
}

}  // namespace
}  // namespace lumivid
