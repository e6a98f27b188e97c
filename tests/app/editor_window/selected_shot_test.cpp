#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/editor_window/shot_section.h"
#include "app/editor_window/side_panel.h"
#include "app/editor_window/speed_panel.h"
#include "app/editor_window/stage.h"
#include "app/editor_window/stage_slate.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_view.h"
#include "app/theme/mono_value.h"
#include "core/model/time_format.h"
#include "core/shots/storyboard.h"
#include "editor_window_fixture.h"

namespace lumivid {
namespace {

using test::EditorWindowTest;
using test::settingsWith;

// The whole editor: the side panel's inspector and Speed list, the storyboard's strip.
class SelectedShotTest : public EditorWindowTest {
protected:
    // The window over a reel of its own, the one before closed first: its views hold its model.
    void reopen(const ProjectSettings& settings, double duration = 30) {
        view.reset();
        if (model) model->close();
        model.reset();
        openView(settings, duration, true);
    }
    SidePanel& side() const { return *static_cast<SidePanel*>(view->sidePanel()); }
    ShotStrip& strip() const { return *static_cast<StoryboardView*>(view->storyboard())->strip(); }

    // What each view shows as the selected shot, by key; none where it shows none.
    struct Shown {
        std::optional<std::uint64_t> inspector;
        std::vector<std::uint64_t> cards;  // the cards standing out as selected
        std::vector<std::uint64_t> rows;   // the Speed rows highlighted
    };
    Shown shown() const {
        Shown result;
        if (const auto& shot = side().shotSection()->shot()) result.inspector = shot->key;
        for (const ShotCard* card : strip().cards())
            if (card->isSelected()) result.cards.push_back(card->shot().key);
        for (const SpeedPanel::ShotRow* row : side().speedPanel()->rows())
            if (row->isCurrent()) result.rows.push_back(row->shot().key);
        return result;
    }
};

// Six shots of 5 s, the fifth (20–25 s) at 4×, so it has a row in the Speed list.
ProjectSettings sixShotsOneFast() {
    return test::shotsAt({5, 10, 15, 20, 25},
                         [](ProjectSettings& s) { s.speeds = {SpeedSegment{Uuid::random(), 20, 25, 4.0}}; });
}

// The views follow the selected shot by its key, not by a time: an edit that moves the shot's
// start (a nudge, a drag, a trim, an undo) leaves the inspector, the card and the Speed row on
// that shot, and Down goes on from it.
TEST_F(SelectedShotTest, EveryViewFollowsTheSelectedShotWhoseStartMoved) {
    const struct {
        const char* name;
        std::function<void(EditorModel&)> edit;
        double start;  // the selected shot's start after the edit
    } cases[] = {
        {"its in edge nudged earlier", [](EditorModel& m) { m.nudgeBoundary(20, -0.1); }, 19.9},
        {"its in edge nudged later", [](EditorModel& m) { m.nudgeBoundary(20, 0.1); }, 20.1},
        {"its in edge dragged",
         [](EditorModel& m) {
             m.beginGesture(QStringLiteral("Move Edge"));
             m.moveEdge(20, 20.6);
             m.moveEdge(20.6, 21);
             m.commit();
         },
         21},
        {"the start trimmed to inside it",
         [](EditorModel& m) {
             m.seek(21.5);
             m.trimStartHere();
         },
         21.5},
        {"a nudge undone",
         [](EditorModel& m) {
             m.nudgeBoundary(20, -0.1);
             m.undo();
         },
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(sixShotsOneFast());
        const Shot picked = *Storyboard::shot(22, model->shots());
        model->select(picked, false);
        settleAll();
        ASSERT_EQ(shown().inspector, picked.key);

        c.edit(*model);
        settleAll();
        const std::optional<Shot> selected = model->selectedShot();
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->key, picked.key);
        EXPECT_NEAR(selected->start, c.start, 1e-9);
        const Shown views = shown();
        EXPECT_EQ(views.inspector, picked.key);
        EXPECT_EQ(side().shotSection()->inValue()->text(), QString::fromStdString(timecode(selected->start)));
        EXPECT_EQ(views.cards, std::vector<std::uint64_t>{picked.key});
        EXPECT_EQ(views.rows, std::vector<std::uint64_t>{picked.key});

        // Down goes on from the selected shot to the one after it.
        press(Qt::Key_Down);
        settleAll();
        ASSERT_TRUE(model->selectedShot());
        EXPECT_DOUBLE_EQ(model->selectedShot()->start, 25);
    }
}

// The whole window over a reel of 20,000 splits: every view has its shots right, makes only what
// is near view, follows a selection far along the reel and an edit, and the reel closes with its
// edits written.
TEST_F(SelectedShotTest, AReelOfTwentyThousandSplitsOpensEditsAndCloses) {
    reopen(test::crowdedReel(), test::kCrowdedReelSeconds);
    settleAll();
    const std::vector<Shot>& shots = model->shots();
    ASSERT_EQ(shots.size(), std::size_t(test::kCrowdedSplits) + 1);

    // The Speed list has all 6,000 changed shots, rows for those near its view, and scrolls.
    side().reveal(PanelSection::speed);
    settleAll();
    SpeedPanel& speed = *side().speedPanel();
    ASSERT_EQ(speed.listedShots().size(), 6000u);
    ASSERT_FALSE(speed.rows().empty());
    EXPECT_LT(speed.rows().size(), 100u);
    for (std::size_t i = 0; i < speed.rows().size(); ++i)
        EXPECT_EQ(speed.rows()[i]->shot().key, speed.listedShots()[i].key);
    QScrollBar* rowBar = speed.rowScroller()->verticalScrollBar();
    ASSERT_GT(rowBar->maximum(), 0);
    rowBar->setValue(rowBar->maximum());
    QApplication::processEvents();
    EXPECT_NE(speed.row(speed.listedShots().back().key), nullptr);
    EXPECT_LT(speed.rows().size(), 100u);

    // The strip: the first shots' cards, in order.
    ASSERT_FALSE(strip().cards().empty());
    EXPECT_LT(strip().cards().size(), 1000u);
    for (std::size_t i = 0; i < strip().cards().size(); ++i)
        EXPECT_EQ(strip().cards()[i]->shot().key, shots[i].key);

    // A shot far along: the strip glides to it and the inspector shows it.
    const Shot far = shots[15000];
    model->select(far, true);
    settleAll();
    ASSERT_NE(strip().card(far.key), nullptr);
    EXPECT_TRUE(strip().card(far.key)->isSelected());
    EXPECT_EQ(side().shotSection()->shot()->key, far.key);

    // A split in the long last shot with the key: one shot more, the second half selected and
    // shown, the Speed list as it was.
    model->seek(1700);
    press(Qt::Key_B);
    settleAll();
    ASSERT_EQ(model->shots().size(), std::size_t(test::kCrowdedSplits) + 2);
    const std::optional<Shot> half = model->selectedShot();
    ASSERT_TRUE(half);
    EXPECT_DOUBLE_EQ(half->start, 1700);
    ASSERT_NE(strip().card(half->key), nullptr);
    EXPECT_TRUE(strip().card(half->key)->isSelected());
    EXPECT_EQ(side().shotSection()->shot()->key, half->key);
    EXPECT_EQ(speed.listedShots().size(), 6000u);

    // Closed: the window goes and the split is written.
    const ProjectSettings edited = model->settings();
    view->goToLibrary();
    view.reset();
    ASSERT_FALSE(saves.empty());
    EXPECT_EQ(saves.back().settings, edited);
    EXPECT_EQ(std::count(edited.splits.begin(), edited.splits.end(), 1700.0), 1);
}

// Z then S on the selected wide shot between two zooms, then Ctrl+Z twice, by the keys: the
// inspector, the highlighted card, the stage's tag and the playhead all come back to the shot
// the user had selected, and the speed's toast leaves with its step.
TEST_F(SelectedShotTest, UndoByTheKeysBringsEveryViewBackToTheSelectedShot) {
    const struct {
        const char* name;
        int undos;
        double selectedAt;  // a time inside the shot every view names afterwards
        bool toast;
        const char* shot;
    } cases[] = {
        {"both undone", 2, 12, false, "editor-undo-selection.png"},
        {"nothing undone", 0, 12, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reopen(settingsWith([](ProjectSettings& s) {
            s.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2.0}, ZoomSegment{Uuid::random(), 15, 20, 2.0}};
        }));
        settleAll();
        const Shot third = *Storyboard::shot(12, model->shots());
        ASSERT_NE(strip().card(third.key), nullptr);
        // Selected as a click on its card selects it: the playhead just inside it.
        model->select(third, true);
        settleAll();
        ASSERT_EQ(shown().inspector, third.key);
        press(Qt::Key_Z);
        settleAll();
        press(Qt::Key_S);
        settleAll();
        for (int i = 0; i < c.undos; ++i) {
            press(Qt::Key_Z, Qt::ControlModifier);
            settleAll();
        }
        const std::optional<Shot> selected = model->selectedShot();
        ASSERT_TRUE(selected);
        EXPECT_LE(selected->start, c.selectedAt);
        EXPECT_GT(selected->end, c.selectedAt);
        const Shown views = shown();
        EXPECT_EQ(views.inspector, selected->key);
        EXPECT_EQ(views.cards, std::vector<std::uint64_t>{selected->key});
        const std::optional<Shot> under = Storyboard::shot(model->clock().time(), model->shots());
        ASSERT_TRUE(under);
        EXPECT_EQ(under->key, selected->key) << "the playhead in the selected shot";
        const StageSlate* slate = view->stage()->slate();
        ASSERT_TRUE(slate->texts());
        EXPECT_EQ(*slate->texts(), StageSlate::textsFor(*selected)) << "the stage names the selected shot";
        EXPECT_EQ(toaster.current().has_value(), c.toast);
        if (c.shot) saveShot(view.get(), c.shot);
    }
}

}  // namespace
}  // namespace lumivid
