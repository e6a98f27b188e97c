/*
 * Drives each ShotSection control with a real click or drag over a fresh reel and checks what the
 * model does with it. Every test builds its section with makeSection, picks a shot by time with
 * selectAt, then acts, since the controls belong to a selected shot. The tests cover four things:
 * each chip and button makes exactly one undo step, the split button's enabled state follows where
 * the playhead sits in the shot, a zoom slider drag lands on tenths and undoes as one step, and
 * the follow switch edits a reel-wide setting with a step of its own.
 */
#include <QSlider>
#include <QStyleOptionSlider>
#include <QTest>

#include "app/editor_window/shot_section.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/dark_button.h"
#include "app/theme/hover_button.h"
#include "app/theme/mono_value.h"
#include "app/theme/switch_row.h"
#include "panel_fixture.h"

namespace lumivid {
namespace {

using test::mixedReel;

// Each makeSection call hands showView the same section_, so each case of a loop gets its section
// over the reel it asks for.
class ShotSectionControls : public test::PanelFixture {
protected:
    // The stage is 304 wide, the side panel's width, and 400 high.
    ShotSection& makeSection(const ProjectSettings& settings = mixedReel()) {
        return showView(section_, settings, {304, 400});
    }

    std::optional<Shot> shotAt(double at) { return Storyboard::shot(at, model().shots()); }

    // A hidden or disabled control fails the case here instead of taking a click that does
    // nothing. The events are processed so the model and the section are up to date before the
    // check.
    static void click(QWidget* widget) {
        ASSERT_TRUE(widget && widget->isVisible() && widget->isEnabled());
        QTest::mouseClick(widget, Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<ShotSection> section_;
};

// Each case gives a time that picks a shot, the control to click and what the shot there must
// become. Zoom chip 3 is 2.5× and speed chip 4 is 8×. A nudge moves one edge of the 5–10 s shot by
// 0.1 s, so the in edge goes to 5.1 or 4.9 and the out edge to 9.9 or 10.1.
TEST_F(ShotSectionControls, EachControlCallsItsCommandAsOneUndoStep) {
    const struct {
        const char* name;
        double at;
        std::function<QWidget*(ShotSection&)> control;
        std::function<void(EditorModel&)> check;
    } cases[] = {
        {"zoom chip", 12.5, [](ShotSection& s) { return s.zoomChips()->chip(3); },
         [](EditorModel& m) {
             EXPECT_EQ(Storyboard::shot(12.5, m.shots())->kind, Shot::Kind::zoom);
             EXPECT_DOUBLE_EQ(Storyboard::shot(12.5, m.shots())->scale, 2.5);
         }},
        {"wide chip", 7.5, [](ShotSection& s) { return s.zoomChips()->chip(0); },
         [](EditorModel& m) { EXPECT_EQ(Storyboard::shot(7.5, m.shots())->kind, Shot::Kind::wide); }},
        {"speed chip", 12.5, [](ShotSection& s) { return s.speedChips()->chip(4); },
         [](EditorModel& m) { EXPECT_DOUBLE_EQ(Storyboard::shot(12.5, m.shots())->rate, 8.0); }},
        {"normal speed chip", 22.5, [](ShotSection& s) { return s.speedChips()->chip(0); },
         [](EditorModel& m) { EXPECT_DOUBLE_EQ(Storyboard::shot(22.5, m.shots())->rate, 1.0); }},
        {"cut", 12.5, [](ShotSection& s) { return s.cutButton(); },
         [](EditorModel& m) { EXPECT_EQ(Storyboard::shot(12.5, m.shots())->kind, Shot::Kind::cut); }},
        {"restore", 16.5, [](ShotSection& s) { return s.restoreButton(); },
         [](EditorModel& m) { EXPECT_EQ(Storyboard::shot(16.5, m.shots())->kind, Shot::Kind::wide); }},
        {"join", 2.5, [](ShotSection& s) { return s.joinButton(); },
         [](EditorModel& m) {
             // The zoomed second shot became part of the first.
             EXPECT_EQ(Storyboard::shot(2.5, m.shots())->start, Storyboard::shot(7.5, m.shots())->start);
         }},
        {"in later", 7.5, [](ShotSection& s) { return s.nudgeButton(false, true); },
         [](EditorModel& m) { EXPECT_NEAR(Storyboard::shot(7.5, m.shots())->start, 5.1, 1e-9); }},
        {"in earlier", 7.5, [](ShotSection& s) { return s.nudgeButton(false, false); },
         [](EditorModel& m) { EXPECT_NEAR(Storyboard::shot(7.5, m.shots())->start, 4.9, 1e-9); }},
        {"out earlier", 7.5, [](ShotSection& s) { return s.nudgeButton(true, false); },
         [](EditorModel& m) { EXPECT_NEAR(Storyboard::shot(7.5, m.shots())->end, 9.9, 1e-9); }},
        {"out later", 7.5, [](ShotSection& s) { return s.nudgeButton(true, true); },
         [](EditorModel& m) { EXPECT_NEAR(Storyboard::shot(7.5, m.shots())->end, 10.1, 1e-9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new section over a new reel for each case, so the undo history starts empty.
        ShotSection& section = makeSection();
        const Shot picked = selectAt(c.at);
        const ProjectSettings before = model().settings();
        click(c.control(section));
        c.check(model());
        // Only the four nudge cases move an edge of the picked shot. They check that the selection
        // stayed on it by its key even though its start or end changed.
        if (std::string_view(c.name).starts_with("in ") || std::string_view(c.name).starts_with("out ")) {
            // The inspector stays on the shot that was picked, whose edge moved.
            ASSERT_TRUE(model().reel().selectedShot());
            EXPECT_EQ(model().reel().selectedShot()->key, picked.key);
        }
        // One undo gives back the settings as they were and leaves nothing more to undo. That
        // proves the click was exactly one step.
        model().undo();
        EXPECT_EQ(model().settings(), before);
        EXPECT_FALSE(model().canUndo());
    }
}

TEST_F(ShotSectionControls, DeselectClearsTheSelection) {
    ShotSection& section = makeSection();
    selectAt(7.5);
    click(section.deselectButton());
    // With no selected time the section goes back to showing no shot.
    EXPECT_FALSE(model().selectedShotTime());
    EXPECT_FALSE(section.showsShot());
}

// The shot picked at 12.5 runs from 10 to 15. The cases put the limit between 0.29 and 0.31 s from
// each edge: 10.31 and 14.69 may split, 10.29 and 14.71 may not. Playheads outside the shot, at
// 9.0 and 16.0, never may.
TEST_F(ShotSectionControls, SplitNeedsThePlayheadAShortShotFromBothEdges) {
    const struct {
        double playhead;
        bool enabled;
    } cases[] = {
        {10.31, true}, {10.29, false}, {14.69, true}, {14.71, false}, {12.5, true}, {9.0, false}, {16.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        ShotSection& section = makeSection();
        selectAt(12.5);
        const std::size_t shots = model().shots().size();
        model().seek(c.playhead);
        QApplication::processEvents();
        EXPECT_EQ(section.splitButton()->isEnabled(), c.enabled);
        // Only an enabled button is clicked, and that split must add exactly one shot.
        if (!c.enabled) continue;
        click(section.splitButton());
        EXPECT_EQ(model().shots().size(), shots + 1);
    }
}

// The extra split at 10.5 leaves a shot from 10 to 10.5. No point in it is far enough from both
// edges, so the button stays off at every playhead from 9.9 to 10.6 in steps of 0.01, inside the
// shot and just outside it.
TEST_F(ShotSectionControls, AHalfSecondShotCannotBeSplitFromAnywhere) {
    ShotSection& section = makeSection(mixedReel([](ProjectSettings& s) { s.splits.push_back(10.5); }));
    selectAt(10.25);
    for (double at = 9.9; at <= 10.6; at += 0.01) {
        model().seek(at);
        QApplication::processEvents();
        EXPECT_FALSE(section.splitButton()->isEnabled()) << at;
    }
}

// The slider's knob, where the mouse takes hold of it.
QPoint knobCentre(const QSlider& slider) {
    // The option copies the slider's own state, including sliderPosition, which runs ahead of
    // value during a drag. That way the style reports the handle where it is drawn now.
    QStyleOptionSlider option;
    option.initFrom(&slider);
    option.subControls = QStyle::SC_All;
    option.orientation = slider.orientation();
    option.minimum = slider.minimum();
    option.maximum = slider.maximum();
    option.sliderPosition = slider.sliderPosition();
    option.sliderValue = slider.value();
    option.singleStep = slider.singleStep();
    option.pageStep = slider.pageStep();
    return slider.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &slider).center();
}

TEST_F(ShotSectionControls, ADragOfTheZoomSliderKeepsTenthsAndUndoesAsOne) {
    ShotSection& section = makeSection();
    selectAt(7.5);
    QSlider* slider = section.zoomSlider();
    ASSERT_TRUE(slider->isVisible());
    ASSERT_FALSE(model().canUndo());

    // Pressing on the knob takes hold of it. A press elsewhere on the track would move it by pages
    // instead.
    QPoint at = knobCentre(*slider);
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    ASSERT_TRUE(slider->isSliderDown());
    // Left, the way a hand drags, until the slider stands at 1.26 or just under.
    while (slider->sliderPosition() > 126 && at.x() > 0) {
        at.rx() -= 1;
        QTest::mouseMove(slider, at);
    }
    // The slider counts in hundredths, so it now stands at 1.25 or 1.26. The model must already
    // hold 1.3 while the button is down, and keep it after release.
    ASSERT_GE(slider->sliderPosition(), 125);
    const auto zoom = [&] { return Storyboard::shot(7.5, model().shots())->scale; };
    EXPECT_DOUBLE_EQ(zoom(), 1.3);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(zoom(), 1.3);
    EXPECT_EQ(section.framingValue()->text(), QStringLiteral("1.3\u00D7"));

    // The whole drag is one step.
    ASSERT_TRUE(model().canUndo());
    // The picked zoom shot goes back to its 2.0× in one undo.
    model().undo();
    EXPECT_DOUBLE_EQ(zoom(), 2.0);
    EXPECT_FALSE(model().canUndo());
}

TEST_F(ShotSectionControls, FollowThePointerIsReelWideAndOneUndoStepOfItsOwn) {
    ShotSection& section = makeSection();
    selectAt(7.5);
    // A padding edit first, so there is an earlier step that the switch's undo must leave alone.
    model().edit([](ProjectSettings& s) { s.padding = 0.1; });
    ASSERT_TRUE(model().settings().followCursor);
    ASSERT_TRUE(section.followSwitch()->isChecked());
    click(section.followSwitch());
    EXPECT_FALSE(model().settings().followCursor);
    // The undo takes back the switch, not the padding edit made before it.
    model().undo();
    EXPECT_TRUE(model().settings().followCursor);
    EXPECT_TRUE(section.followSwitch()->isChecked());
    EXPECT_DOUBLE_EQ(model().settings().padding, 0.1);
    model().undo();
    // The second undo takes back the padding edit, and followCursor is still on.
    EXPECT_DOUBLE_EQ(model().settings().padding, ProjectSettings{}.padding);
    EXPECT_TRUE(model().settings().followCursor);
}

}  // namespace
}  // namespace lumivid
