/*
 * Checks the transport bar. Start and End reach the ends of the finished reel, and timecodes count
 * in finished time. The play button follows playback, the length follows edits, and Undo/Redo
 * follow the history shared with the keyboard. Each case opens an EditorView through
 * EditorWindowTest and settles after clicks before reading the bar.
 */
#include "app/editor_window/transport_bar.h"

#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/chip_row_of.h"
#include "app/theme/hover_button.h"
#include "app/theme/press_scale_button.h"
#include "editor_window_fixture.h"

namespace lumivid {
namespace {

using test::EditorWindowTest;
using test::settingsWith;
using test::shotsAt;

class TransportBarTest : public EditorWindowTest {
protected:
    TransportBar* bar() const { return view->transportBar(); }
    // Settles after each click so the bar has taken up the model's new state.
    void click(QWidget* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
};

// The ends are those of the finished reel: trims and cuts at either end are skipped, and the
// playhead's timecode counts in the finished reel's time.
TEST_F(TransportBarTest, TheEndsAndTheTimecodesAreThoseOfTheFinishedReel) {
    // In "trimmed and sped up", 0–10 at 2× lasts 5 s and 10–20 lasts 10 s, so the end in source
    // time (20) reads 00:15.00. In "cut at its start", Start lands on source time 4 but reads
    // 00:00.00, with 30 − 4 = 26 s left.
    const struct {
        const char* name;
        ProjectSettings settings;
        bool toEnd;
        double playhead;
        const char* playheadText;
        const char* lengthText;
    } cases[] = {
        {"start of a trimmed reel", settingsWith([](ProjectSettings& s) { s.trimStart = 2; }), false, 2, "00:00.00",
         "00:28.00"},
        {"start of a reel cut at its start", settingsWith([](ProjectSettings& s) {
             s.cuts = {CutSegment{Uuid::random(), 0, 4}};
         }),
         false, 4, "00:00.00", "00:26.00"},
        {"end of a reel whose last 3 s are cut", settingsWith([](ProjectSettings& s) {
             s.cuts = {CutSegment{Uuid::random(), 27, 30}};
         }),
         true, 27, "00:27.00", "00:27.00"},
        {"end of a reel trimmed and sped up", settingsWith([](ProjectSettings& s) {
             s.trimEnd = 20;
             s.speeds = {SpeedSegment{Uuid::random(), 0, 10, 2}};
         }),
         true, 20, "00:15.00", "00:15.00"},
        {"start with nothing left", settingsWith([](ProjectSettings& s) { s.trimStart = 30; }), false, 0, "00:00.00",
         "00:00.00"},
        {"end with nothing left", settingsWith([](ProjectSettings& s) { s.trimStart = 30; }), true, 30, "00:00.00",
         "00:00.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openView(c.settings);
        // The playhead starts away from the expected end, so each button has to move it.
        model->seek(c.toEnd ? 10 : 12);
        click(c.toEnd ? bar()->endButton() : bar()->startButton());
        EXPECT_DOUBLE_EQ(model->clock().time(), c.playhead);
        EXPECT_EQ(bar()->playheadText(), QString::fromLatin1(c.playheadText));
        EXPECT_EQ(bar()->lengthText(), QString::fromLatin1(c.lengthText));
        // Each case opens its own view, so the view and model are closed before the next one.
        view.reset();
        model->close();
    }
}

TEST_F(TransportBarTest, TheLengthFollowsEditsAndThePlayButtonFollowsPlayback) {
    openView(shotsAt({10, 20}));
    EXPECT_EQ(bar()->playSymbol(), QStringLiteral("play.fill"));
    EXPECT_EQ(bar()->playButton()->toolTip(), QStringLiteral("Play (Space)"));
    click(bar()->playButton());
    EXPECT_TRUE(model->clock().isPlaying());
    EXPECT_EQ(bar()->playSymbol(), QStringLiteral("pause.fill"));
    EXPECT_EQ(bar()->playButton()->toolTip(), QStringLiteral("Pause (Space)"));
    click(bar()->playButton());
    EXPECT_EQ(bar()->playSymbol(), QStringLiteral("play.fill"));

    model->seek(15);
    // Cutting the shot from 10 to 20 takes the length from 30 s to 20 s.
    model->cutShot();
    settle();
    EXPECT_EQ(bar()->lengthText(), QStringLiteral("00:20.00"));
    EXPECT_EQ(bar()->playheadText(), QStringLiteral("00:10.00")) << "inside the cut: where the reel goes on";
    settleAll();
    saveShot(bar(), "transport-bar.png");
}

// A click on the chip already selected adds no history step. The first real change enables Undo,
// and undoing it enables Redo instead.
TEST_F(TransportBarTest, UndoAndRedoAreThereOnlyWhenTheHistoryHasAStep) {
    openView(settingsWith([](ProjectSettings& s) { s.aspect = AspectRatio::tall; }));
    const auto enabled = [&] { return std::pair{bar()->undoButton()->isEnabled(), bar()->redoButton()->isEnabled()}; };
    EXPECT_EQ(enabled(), std::pair(false, false)) << "right after opening";
    auto* chips = bar()->aspectChips();
    EXPECT_EQ(chips->selectedIndex(), 1) << "9:16";
    EXPECT_EQ(chips->label(4), QStringLiteral("SRC"));

    QTest::mouseClick(chips->chip(1), Qt::LeftButton);
    EXPECT_EQ(enabled(), std::pair(false, false)) << "the shape already set records nothing";

    QTest::mouseClick(chips->chip(4), Qt::LeftButton);
    EXPECT_EQ(model->settings().aspect, AspectRatio::original);
    EXPECT_EQ(chips->selectedIndex(), 4);
    EXPECT_EQ(enabled(), std::pair(true, false));

    click(bar()->undoButton());
    EXPECT_EQ(model->settings().aspect, AspectRatio::tall);
    EXPECT_EQ(chips->selectedIndex(), 1);
    EXPECT_EQ(enabled(), std::pair(false, true));

    click(bar()->redoButton());
    EXPECT_EQ(model->settings().aspect, AspectRatio::original);
    EXPECT_EQ(enabled(), std::pair(true, false));

    // Ctrl+Z undoes through the same history as the Undo button.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(enabled(), std::pair(false, true)) << "the keys and the buttons share the history";
}

}  // namespace
}  // namespace lumivid
