/*
 * Checks the stage around the preview: the slate's texts for a shot, the slate following the
 * playhead, the error card for a reel that cannot be built, the opening note until the first
 * frame, and where toasts sit. The slate-text cases call StageSlate::textsFor directly. The others
 * open an EditorView through EditorWindowTest and run settleAll before each check.
 */
#include "app/editor_window/stage.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "app/editor/preview_view.h"
#include "app/editor_window/stage_slate.h"
#include "app/polish/toaster.h"
#include "app/theme/dark_card.h"
#include "app/theme/toast_host.h"
#include "editor_window_fixture.h"

namespace lumivid {
namespace {

using test::EditorWindowTest;
using test::shotsAt;

// The number is padded to two digits but never cut (SHOT 100). A zoom shows its scale with one
// decimal (2.0×), and a wide shot shows WIDE. Speed text is empty at 1×, whole rates print without
// a decimal (8×), and a cut shows no speed even at rate 4.
TEST(StageSlateTexts, NameTheShotItsKindAndItsSpeed) {
    const auto shot = [](int number, Shot::Kind kind, double scale, double rate) {
        Shot s;
        s.number = number;
        s.kind = kind;
        s.scale = scale;
        s.rate = rate;
        return s;
    };
    const struct {
        Shot shot;
        StageSlate::Texts texts;
    } cases[] = {
        {shot(3, Shot::Kind::wide, 1, 1), {"SHOT 03", "WIDE", ""}},
        {shot(12, Shot::Kind::zoom, 2.5, 2), {"SHOT 12", "2.5×", "2× SPEED"}},
        {shot(1, Shot::Kind::zoom, 2, 1), {"SHOT 01", "2.0×", ""}},
        {shot(4, Shot::Kind::wide, 1, 1.5), {"SHOT 04", "WIDE", "1.5× SPEED"}},
        {shot(5, Shot::Kind::wide, 1, 0.5), {"SHOT 05", "WIDE", "0.5× SPEED"}},
        {shot(6, Shot::Kind::wide, 1, 8), {"SHOT 06", "WIDE", "8× SPEED"}},
        {shot(7, Shot::Kind::cut, 1, 4), {"SHOT 07", "CUT", ""}},
        {shot(100, Shot::Kind::wide, 1, 1), {"SHOT 100", "WIDE", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StageSlate::textsFor(c.shot), c.texts) << c.shot.number;
    }
}

// The tag names the shot under the playhead, not the selected one, and fades out (keeping its
// place and size) where no shot lies under the playhead.
TEST_F(EditorWindowTest, TheSlateFollowsThePlayheadFromShotToShot) {
    // Boundaries at 10 and 20 make three shots over the 30 s recording. The middle one is zoomed
    // 2.5× and played at 2×.
    openView(shotsAt({10, 20}, [](ProjectSettings& s) {
        s.zooms = {ZoomSegment{Uuid::random(), 10, 20, 2.5}};
        s.speeds = {SpeedSegment{Uuid::random(), 10, 20, 2}};
    }));
    StageSlate* slate = view->stage()->slate();
    model->seek(5);
    settleAll();
    ASSERT_TRUE(slate->texts());
    EXPECT_EQ(*slate->texts(), (StageSlate::Texts{"SHOT 01", "WIDE", ""}));
    EXPECT_EQ(slate->pos(), QPoint(Stage::slateMargin, Stage::slateMargin));
    const QSize wideSize = slate->size();

    // Selects the third shot while the playhead sits in the second, so the slate must follow the
    // playhead.
    model->select(model->shots()[2], false);
    model->seek(15);
    settleAll();
    EXPECT_EQ(*slate->texts(), (StageSlate::Texts{"SHOT 02", "2.5×", "2× SPEED"}));
    // The added speed text makes the plate wider than it is for a wide shot, while its height
    // stays fixed.
    EXPECT_GT(slate->width(), wideSize.width());
    EXPECT_EQ(slate->height(), int(StageSlate::plateHeight));
    EXPECT_DOUBLE_EQ(slate->shownAmount(), 1.0);
    saveShot(slate, "stage-slate.png");

    // Trimmed to nothing: no shot anywhere.
    model->edit([](ProjectSettings& s) { s.trimStart = 30; });
    settleAll();
    EXPECT_DOUBLE_EQ(slate->shownAmount(), 0.0);
    EXPECT_EQ(slate->height(), int(StageSlate::plateHeight)) << "it keeps its place";
    // Undoing the trim and seeking to 25 puts the playhead in the third shot, so the slate shows
    // again.
    model->undo();
    model->seek(25);
    settleAll();
    EXPECT_DOUBLE_EQ(slate->shownAmount(), 1.0);
    EXPECT_EQ(*slate->texts(), (StageSlate::Texts{"SHOT 03", "WIDE", ""}));
}

TEST_F(EditorWindowTest, AReelThatCannotBePlayedShowsWhyOverTheEmptyPreview) {
    // Makes every build fail with a no-video-track error, so the reel cannot be played.
    buildFails = [](const ProjectSettings&) {
        return std::optional(Error{LumividCode::noVideoTrack, "The recording has no video track."});
    };
    openView();
    settleAll();
    Stage* stage = view->stage();
    DarkCard* card = stage->errorCard();
    ASSERT_TRUE(model->loadError());
    ASSERT_TRUE(card->isVisible());
    EXPECT_EQ(stage->errorMessage(), QStringLiteral("The recording has no video track."));
    QStringList lines;
    for (const QLabel* label : card->findChildren<QLabel*>()) lines << label->text();
    EXPECT_TRUE(lines.contains(
        QStringLiteral("Check that the file still exists, then go back to the library and open it again.")));
    EXPECT_LE(card->width(), Stage::errorMaxWidth);
    // The card's centre may be at most 1 px (Manhattan distance) from the preview's centre.
    const QPointF offCentre = QRectF(card->geometry()).center() - QRectF(stage->preview()->geometry()).center();
    EXPECT_LE(offCentre.manhattanLength(), 1.0) << "centred over the preview";
    EXPECT_TRUE(stage->preview()->isVisible()) << "the preview stays behind it";
    saveShot(view.get(), "editor-load-error.png");
    saveShot(card, "stage-error-card.png");

    // The keys and the transport still reach the model.
    press(Qt::Key_Right, Qt::ShiftModifier);
    // Shift+Right moves the playhead to 1.0 even with the error card showing.
    EXPECT_DOUBLE_EQ(model->clock().time(), 1.0);
}

// While a reel opens the stage says so over the preview's plate, until the first frame comes or
// the reel turns out not to play; a reel that plays never shows the sign again.
TEST_F(EditorWindowTest, TheStageShowsTheReelIsOpeningUntilItsFirstFrame) {
    const struct {
        const char* name;
        bool plays;
    } cases[] = {{"a reel that plays", true}, {"a reel that cannot be played", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pass starts over: the old view is dropped, the model closed, and any failing build
        // cleared.
        view.reset();
        if (model) model->close();
        buildFails = {};
        if (!c.plays) {
            buildFails = [](const ProjectSettings&) {
                return std::optional(Error{LumividCode::noVideoTrack, "The recording has no video track."});
            };
        }
        // The player draws the frame at the playhead once it has a composition, as the real one does.
        player->draws = true;
        // Opened, nothing built yet: the builds wait in the harness's queue.
        model = open(shotsAt({10, 20}));
        view.reset(new EditorView(*model, toaster, *store, runs));
        view->resize(1320, 840);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        Stage* stage = view->stage();
        ASSERT_FALSE(stage->preview()->image());
        EXPECT_TRUE(stage->isLoading());
        EXPECT_TRUE(stage->loadingNote()->isVisible());
        EXPECT_EQ(stage->loadingText(), QStringLiteral("Opening the recording…"));
        // The preview's picture rectangle, moved into stage coordinates, is where the loading note
        // must sit.
        const QRect plate = stage->preview()->pictureRect().translated(stage->preview()->pos());
        EXPECT_EQ(stage->loadingNote()->geometry(), plate) << "over the preview's plate";
        EXPECT_FALSE(stage->errorCard()->isVisible());
        if (c.plays) saveShot(view.get(), "editor-opening.png");

        settleAll();
        EXPECT_FALSE(stage->isLoading());
        if (c.plays) {
            EXPECT_TRUE(stage->preview()->image());
            model->seek(15);
            settleAll();
            // Seeking renders a new frame but must not bring back the loading state.
            EXPECT_FALSE(stage->isLoading()) << "a new frame is no new opening";
        } else {
            EXPECT_TRUE(stage->errorCard()->isVisible());
        }
    }
}

TEST_F(EditorWindowTest, AReelThatPlaysShowsNoErrorCardAndTheToastsOverTheStage) {
    openView();
    settleAll();
    EXPECT_FALSE(view->stage()->errorCard()->isVisible());
    toaster.show(QStringLiteral("Shot 1 at 2×"), QStringLiteral("forward.fill"), QColor(0xE3A63F));
    settleAll();
    ToastHost* host = view->stage()->toastHost();
    const QRectF pill = host->pillRect();
    ASSERT_FALSE(pill.isEmpty());
    const QRectF inStage = pill.translated(host->mapTo(view->stage(), QPoint(0, 0)));
    // The pill's bottom edge sits toastBottom above the stage's bottom and is centred across its
    // width, each within 1 px.
    EXPECT_NEAR(inStage.bottom(), view->stage()->height() - Stage::toastBottom, 1.0);
    EXPECT_NEAR(inStage.center().x(), view->stage()->width() / 2.0, 1.0);
}

}  // namespace
}  // namespace lumivid
