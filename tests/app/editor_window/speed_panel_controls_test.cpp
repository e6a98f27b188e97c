/*
 * Checks the speed panel against a live model: which shots it lists and how, row highlighting and
 * click selection, the trim read-outs and buttons, rows fading in and out, the finished-length
 * roll, and rows keeping themselves across edits. Each case shows a panel over a project through
 * the fixture's showView, then edits the model, clicks, or advances the stage clock. It reads the
 * result back from the panel's rows and value widgets. Motion is checked part-way after a short
 * stage_.advance, and again after settleMotion has run it to the end.
 */
#include <QLabel>
#include <QTest>

#include <algorithm>

#include "app/editor_window/speed_panel.h"
#include "app/polish/animator.h"
#include "app/polish/motion.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/numeric_text.h"
#include "core/model/time_format.h"
#include "panel_fixture.h"

namespace lumivid {
namespace {

using test::mixedReel;
using test::settingsWith;

// Keeps the panel in panel_, so each makePanel call inside a case loop goes through showView with
// the same pointer.
class SpeedPanelControls : public test::PanelFixture {
protected:
    // Shows the panel at 272×400 over the given settings (mixedReel by default) and returns it by
    // reference, so a case can read its widgets directly.
    SpeedPanel& makePanel(const ProjectSettings& settings = mixedReel()) {
        return showView(panel_, settings, {272, 400});
    }

    // One listed row as a user reads it: shot number, range text, shown rate and the rate's
    // colour. The defaulted == lets a whole list be checked with one EXPECT_EQ.
    struct Listed {
        int number;
        QString range;
        QString rate;
        QColor color;
        bool operator==(const Listed&) const = default;
    };
    // Reads the panel's rows in their listed order, without rows that are leaving.
    std::vector<Listed> listed() const {
        std::vector<Listed> rows;
        for (const SpeedPanel::ShotRow* row : panel_->rows()) {
            rows.push_back({row->shot().number, row->rangeText(), row->rateShown(), row->rateColor()});
        }
        return rows;
    }

    std::unique_ptr<SpeedPanel> panel_;
};

// Only shots whose speed differs from 1× or that are cut are listed; a cut over a sped-up shot
// shows CUT in the cut colour, not its rate.
TEST_F(SpeedPanelControls, ListsTheShotsThatPlayFasterSlowerOrNotAtAll) {
    // The en dash joins a row's start and end times, as in 0:15.0–0:18.0.
    const QString dash = QStringLiteral("\u2013");
    const struct {
        const char* name;
        ProjectSettings settings;
        std::vector<Listed> rows;
    } cases[] = {
        {"as recorded", ProjectSettings{}, {}},
        {"a zoom at normal speed",
         settingsWith([](ProjectSettings& s) {
             // A zoom alone changes no speed, so this project lists nothing.
             s.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2}};
         }),
         {}},
        {"mixed",
         mixedReel(),
         {{4, QStringLiteral("0:15.0") + dash + QStringLiteral("0:18.0"), QStringLiteral("CUT"), Ink::cut()},
          {6, QStringLiteral("0:20.0") + dash + QStringLiteral("0:25.0"), QStringLiteral("4\u00D7"), Ink::speed()}}},
        {"a cut over a speed-up, a half and a one and a half",
         settingsWith([](ProjectSettings& s) {
             // Boundaries at 2, 4, 6, 8, 10 and 12 make the shots 0–2, 2–4, 4–6 and so on, so the
             // 0.5× shot is number 2, the 1.5× shot 4 and the 2× shot 6. Fractional rates keep one
             // decimal.
             s.speeds = {SpeedSegment{Uuid::random(), 2, 4, 0.5}, SpeedSegment{Uuid::random(), 6, 8, 1.5},
                         SpeedSegment{Uuid::random(), 10, 12, 2}};
             // The cut covers exactly the 2× shot, so that row reads CUT in Ink::cut() rather than
             // 2× in Ink::speed().
             s.cuts = {CutSegment{Uuid::random(), 10, 12}};
         }),
         {{2, QStringLiteral("0:02.0") + dash + QStringLiteral("0:04.0"), QStringLiteral("0.5\u00D7"), Ink::speed()},
          {4, QStringLiteral("0:06.0") + dash + QStringLiteral("0:08.0"), QStringLiteral("1.5\u00D7"), Ink::speed()},
          {6, QStringLiteral("0:10.0") + dash + QStringLiteral("0:12.0"), QStringLiteral("CUT"), Ink::cut()}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedPanel& panel = makePanel(c.settings);
        EXPECT_EQ(listed(), c.rows);
        // The empty-list note shows exactly when no row is listed.
        EXPECT_EQ(panel.emptyText()->isVisible(), c.rows.empty());
    }
}

// The highlight follows the selection, not the playhead. A click on a row selects its shot and
// moves the playhead into it.
TEST_F(SpeedPanelControls, ARowIsHighlightedOnlyForTheSelectedShotAndAClickSelectsIt) {
    SpeedPanel& panel = makePanel();
    ASSERT_EQ(panel.rows().size(), 2u);
    const auto highlighted = [&] {
        std::vector<bool> states;
        for (const auto* row : panel.rows()) states.push_back(row->isCurrent());
        return states;
    };
    // The playhead inside a listed shot highlights nothing.
    model().seek(22);
    // At 22 the playhead is inside shot 6 (20–25), but nothing is selected yet, so neither row is
    // highlighted.
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, false}));

    // The click lands near the top-right corner of the second row.
    QTest::mouseClick(panel.rows()[1], Qt::LeftButton, {}, QPoint(panel.rows()[1]->width() - 4, 4));
    QApplication::processEvents();
    ASSERT_TRUE(model().selectedShotTime());
    EXPECT_EQ(Storyboard::shot(*model().selectedShotTime(), model().shots())->number, 6);
    // The click also seeks: the playhead ends somewhere inside shot 6's 20–25 range.
    EXPECT_GE(model().clock().time(), 20.0);
    EXPECT_LT(model().clock().time(), 25.0);
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, true}));

    // The shot at 2.5 is not listed, so selecting it clears every highlight. The shot at 16 is
    // shot 4, the first row.
    selectAt(2.5);
    EXPECT_EQ(highlighted(), (std::vector<bool>{false, false}));
    selectAt(16);
    EXPECT_EQ(highlighted(), (std::vector<bool>{true, false}));
}

// The out read-out shows the recording's end (00:30.00) when no end trim is set. Clear shows
// whenever any trim value is set, even an end equal to the recording's end.
TEST_F(SpeedPanelControls, TrimReadOutsAndClearFollowTheSettings) {
    const struct {
        const char* name;
        double start;
        std::optional<double> end;
        const char* in;
        const char* out;
        bool clear;
    } cases[] = {
        {"no trim", 0, std::nullopt, "00:00.00", "00:30.00", false},
        {"start", 2.5, std::nullopt, "00:02.50", "00:30.00", true},
        {"end at the recording's end", 0, 30.0, "00:00.00", "00:30.00", true},
        {"both", 1.25, 20.5, "00:01.25", "00:20.50", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedPanel& panel = makePanel(settingsWith([&](ProjectSettings& s) {
            s.trimStart = c.start;
            s.trimEnd = c.end;
        }));
        EXPECT_EQ(panel.inValue()->text(), QString::fromUtf8(c.in));
        EXPECT_EQ(panel.outValue()->text(), QString::fromUtf8(c.out));
        // "end at the recording's end" trims nothing in effect, yet Clear still shows because
        // trimEnd holds a value.
        EXPECT_EQ(panel.clearButton()->isVisible(), c.clear);
        EXPECT_EQ(panel.recordedValue()->text(), QStringLiteral("00:30.00"));
    }
}

// Each button sets the trim at the playhead as one edit. A single undo must bring back the exact
// settings from before the click.
TEST_F(SpeedPanelControls, TrimButtonsTrimAtThePlayheadAsUndoableEdits) {
    const struct {
        const char* name;
        double playhead;
        std::function<DarkButton*(SpeedPanel&)> button;
        double start;
        std::optional<double> end;
    } cases[] = {
        {"in", 4, [](SpeedPanel& p) { return p.inButton(); }, 4, std::nullopt},
        {"out", 26, [](SpeedPanel& p) { return p.outButton(); }, 0, 26.0},
        {"clear", 12, [](SpeedPanel& p) { return p.clearButton(); }, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SpeedPanel& panel = makePanel(ProjectSettings{});
        // Clear only shows with a trim in place, so this case first sets an in point at 3. The
        // undo at the end must bring that trim back.
        if (std::string_view(c.name) == "clear") {
            model().seek(3);
            QTest::mouseClick(panel.inButton(), Qt::LeftButton);
        }
        model().seek(c.playhead);
        const ProjectSettings before = model().settings();
        DarkButton* button = c.button(panel);
        // A button that is hidden would make the click do nothing, so the case stops here if it is
        // not shown.
        ASSERT_TRUE(button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_DOUBLE_EQ(model().settings().trimStart, c.start);
        EXPECT_EQ(model().settings().trimEnd, c.end);
        settle();
        // The finished length follows the new composition.
        const double finished = c.end.value_or(30) - c.start;
        EXPECT_EQ(panel.finishedValue()->text(), QString::fromStdString(timecode(finished)));
        model().undo();
        EXPECT_EQ(model().settings(), before);
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// A newly listed row fades in while the rows already listed stay fully opaque.
class SpeedPanelRows : public test::PanelFixture {};

TEST_F(SpeedPanelRows, ARowNewToTheListFadesInAndTheOthersStand) {
    std::unique_ptr<SpeedPanel> panel;
    showView(panel, test::mixedReel(), {272, 400});
    for (const auto* row : panel->rows()) EXPECT_EQ(row->opacity(), 1.0);

    // Speeding up the shot at 2.5 lists a shot that lies before the cut shot. The new row
    // therefore comes first, and the list grows from two rows to three.
    model().setSpeed(2.0, Storyboard::shot(2.5, model().shots()));
    ASSERT_EQ(panel->rows().size(), 3u);
    // Part-way through the motion only the new first row is still fading in.
    stage_.advance(32);
    EXPECT_LT(panel->rows()[0]->opacity(), 1.0);
    EXPECT_EQ(panel->rows()[1]->opacity(), 1.0);
    EXPECT_EQ(panel->rows()[2]->opacity(), 1.0);
    settleMotion();
    EXPECT_EQ(panel->rows()[0]->opacity(), 1.0);
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// A leaving row is drawn where it stood until its fade ends, so what a user sees includes rows
// from leavingRows() as well as rows().
class SpeedPanelLeaving : public test::PanelFixture {
protected:
    // The rows a user sees, top to bottom, by shot number.
    static std::vector<int> shownNumbers(const SpeedPanel& panel) {
        // Pairs of (y in the panel, shot number), sorted so that rows read top to bottom.
        std::vector<std::pair<int, int>> placed;
        std::vector<SpeedPanel::ShotRow*> rows = panel.rows();
        rows.insert(rows.end(), panel.leavingRows().begin(), panel.leavingRows().end());
        for (const auto* row : rows) {
            // Hidden rows are skipped. Mapping the row's origin into the panel gives its top edge,
            // so listed and leaving rows can be ordered together.
            if (row->isVisible()) placed.emplace_back(row->mapTo(&panel, QPoint()).y(), row->shot().number);
        }
        std::sort(placed.begin(), placed.end());
        std::vector<int> numbers;
        for (const auto& [y, number] : placed) numbers.push_back(number);
        return numbers;
    }
};

// Runs once with reduced motion and once with full motion. In both, a row that stops being listed
// fades out in place, and the rows below close up only after it has gone.
TEST_F(SpeedPanelLeaving, ARowNoLongerListedFadesOutWhereItStoodThenGoes) {
    for (const test::MotionCase& c : test::kMotionCases) {
        SCOPED_TRACE(c.reduced);
        // Sets reduced or full motion for this pass, as the motion case says.
        test::MotionSetting motion(c.reduced);
        std::unique_ptr<SpeedPanel> panel;
        showView(panel, test::mixedReel(), {272, 400});
        QApplication::processEvents();
        ASSERT_EQ(panel->rows().size(), 2u);
        const QRect cutPlace = panel->rows()[0]->geometry();
        const QRect fastPlace = panel->rows()[1]->geometry();

        // Restoring the shot at 16 removes the cut from shot 4, so its row leaves the list.
        model().restoreShot(*Storyboard::shot(16, model().shots()));
        stage_.advance(48);
        QApplication::processEvents();
        ASSERT_EQ(panel->leavingRows().size(), 1u);
        const SpeedPanel::ShotRow* leaving = panel->leavingRows()[0];
        EXPECT_EQ(leaving->shot().number, 4);
        EXPECT_GT(leaving->opacity(), 0.0);
        EXPECT_LT(leaving->opacity(), 1.0);
        // Part-way nothing has moved: the leaving row holds its place above the one that stays.
        EXPECT_EQ(leaving->geometry(), cutPlace);
        ASSERT_EQ(panel->rows().size(), 1u);
        EXPECT_EQ(panel->rows()[0]->geometry(), fastPlace);
        // Restoring the cut joins it to its neighbours, so the fast shot is numbered one less.
        EXPECT_EQ(shownNumbers(*panel), (std::vector<int>{4, 5}));
        EXPECT_FALSE(panel->emptyText()->isVisible());
        // A picture is saved part-way through the fade, and only with full motion.
        if (!c.reduced) {
            stage_.advance(96);
            save(panel.get(), QStringLiteral("speed_rows_leaving"));
        }

        settleMotion();
        QApplication::processEvents();
        EXPECT_TRUE(panel->leavingRows().empty());
        // Once the fade ends, only the fast shot is seen, now numbered 5.
        EXPECT_EQ(shownNumbers(*panel), (std::vector<int>{5}));
        // Once gone, the row below closes up.
        EXPECT_LT(panel->rows()[0]->geometry().top(), fastPlace.top());
    }
}

// Undoing the restore while the cut row is still fading out brings back the same row object, not a
// second copy. It returns to the listed rows at full opacity.
TEST_F(SpeedPanelLeaving, ARowListedAgainWhileLeavingComesBackAsOneRow) {
    std::unique_ptr<SpeedPanel> panel;
    showView(panel, test::mixedReel(), {272, 400});
    const SpeedPanel::ShotRow* cutRow = panel->rows()[0];

    model().restoreShot(*Storyboard::shot(16, model().shots()));
    stage_.advance(48);
    model().undo();
    stage_.advance(16);
    EXPECT_TRUE(panel->leavingRows().empty());
    ASSERT_EQ(panel->rows().size(), 2u);
    // Pointer equality shows the leaving row itself was taken back into the list.
    EXPECT_EQ(panel->rows()[0], cutRow);
    EXPECT_EQ(shownNumbers(*panel), (std::vector<int>{4, 6}));

    settleMotion();
    EXPECT_EQ(cutRow->opacity(), 1.0);
    EXPECT_EQ(shownNumbers(*panel), (std::vector<int>{4, 6}));
    // It is a listed row again: a click selects its shot.
    QTest::mouseClick(panel->rows()[0], Qt::LeftButton);
    ASSERT_TRUE(model().selectedShotTime());
    EXPECT_EQ(Storyboard::shot(*model().selectedShotTime(), model().shots())->number, 4);
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// The finished-length read-out rolls only when the length actually changes.
class SpeedPanelLengths : public test::PanelFixture {};

// Sped up, zoomed and selected are each tried. Only the speed-up changes the finished length, so
// only that case must roll.
TEST_F(SpeedPanelLengths, TheFinishedLengthRollsWithTheShortSpringOnlyWhenItChanges) {
    const struct {
        const char* name;
        std::function<void()> change;
        bool rolls;
    } cases[] = {
        {"a shot sped up", [this] { model().setSpeed(2.0, Storyboard::shot(2.5, model().shots())); }, true},
        {"a shot zoomed", [this] { model().setZoom(2.0, Storyboard::shot(12, model().shots())); }, false},
        {"a shot selected", [this] { selectAt(12); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SpeedPanel> panel;
        showView(panel, test::mixedReel(), {272, 400});
        const QString before = panel->finishedValue()->text();
        c.change();
        settle();
        QApplication::processEvents();
        // A changed text and isChanging() must both match whether the length changed.
        EXPECT_EQ(panel->finishedValue()->text() != before, c.rolls);
        EXPECT_EQ(panel->finishedValue()->isChanging(), c.rolls);
        if (!c.rolls) continue;
        // Started together, the roll ends with a value moved by the short spring: not sooner,
        // as a plain fade would, nor later, as the edit's own spring would.
        Animator reference(0.0);
        reference.animateTo(1.0, Motion::snappy());
        // Caps the wait at 120 steps of 16, in case the reference never settles.
        for (int i = 0; i < 120 && reference.isRunning(); ++i) {
            EXPECT_TRUE(panel->finishedValue()->isChanging());
            stage_.advance(16);
        }
        EXPECT_FALSE(panel->finishedValue()->isChanging());
    }
}

// Rows are matched to shots by the shot's key, not by shot number or position.
class SpeedPanelIdentity : public test::PanelFixture {};

// A row stands for its shot by the shot's key: an edit before it, or one that moves its own
// start, renumbers or moves its shot, and it is still the same row, standing where the list puts
// it with its highlight, neither fading out nor coming in again.
TEST_F(SpeedPanelIdentity, ARowKeepsItselfAndItsStateWhenAShotBeforeItChanges) {
    const QString dash = QStringLiteral("\u2013");
    const struct {
        const char* name;
        std::function<void(EditorModel&)> edit;
        int number;     // the 4× shot's number after the edit
        QString range;  // and its range
        bool current;   // still highlighted: the edit left the selection on it
    } cases[] = {
        {"a split before it",
         [](EditorModel& m) {
             m.seek(2.5);
             m.splitAtPlayhead();
         },
         7, QStringLiteral("0:20.0") + dash + QStringLiteral("0:25.0"), false},
        {"a cut before it", [](EditorModel& m) { m.cutShot(Storyboard::shot(12, m.shots())); }, 5,
         QStringLiteral("0:20.0") + dash + QStringLiteral("0:25.0"), true},
        // The zoom gone, the plain shot after it has no edge left apart from the joined one.
        {"the first shot joined with the zoomed one", [](EditorModel& m) { m.joinWithNext(m.shots()[0]); }, 4,
         QStringLiteral("0:20.0") + dash + QStringLiteral("0:25.0"), false},
        {"its start nudged earlier", [](EditorModel& m) { m.nudgeBoundary(20, -0.1); }, 6,
         QStringLiteral("0:19.9") + dash + QStringLiteral("0:25.0"), true},
        {"its start dragged later",
         [](EditorModel& m) {
             // Begin, move and commit turn the edge drag into one committed edit.
             m.beginGesture(QStringLiteral("Move Edge"));
             m.moveEdge(20, 20.5);
             m.commit();
         },
         6, QStringLiteral("0:20.5") + dash + QStringLiteral("0:25.0"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SpeedPanel> panel;
        showView(panel, test::mixedReel(), {272, 400});
        // Selects the 4× shot, which covers 22, and keeps its key to look the row up after the
        // edit.
        const std::uint64_t key = selectAt(22).key;
        settleMotion();
        SpeedPanel::ShotRow* row = panel->row(key);
        ASSERT_NE(row, nullptr);
        ASSERT_TRUE(row->isCurrent());

        c.edit(model());
        // Advances only part-way, so that a row which faded out or came back in anew would still
        // show opacity below 1.
        stage_.advance(32);
        QApplication::processEvents();
        const std::optional<Shot> fast = Storyboard::shot(22, model().shots());
        ASSERT_TRUE(fast);
        EXPECT_EQ(fast->key, key) << "the model keeps the shot's key";
        EXPECT_EQ(panel->row(key), row);
        // The row must appear exactly once in the list, with no duplicate made by the edit.
        EXPECT_EQ(std::count(panel->rows().begin(), panel->rows().end(), row), 1);
        EXPECT_FALSE(row->isLeaving());
        // Part-way through the edit's motion the row stands: it did not come in anew.
        EXPECT_EQ(row->opacity(), 1.0);
        EXPECT_EQ(row->shot().number, c.number);
        EXPECT_EQ(row->rangeText(), c.range);
        EXPECT_EQ(row->isCurrent(), c.current);
        settleMotion();
        QApplication::processEvents();
        EXPECT_EQ(panel->row(key), row);
        // No leaving row may carry the key either, which would be a ghost of the same shot fading
        // out.
        EXPECT_TRUE(std::none_of(panel->leavingRows().begin(), panel->leavingRows().end(),
                                 [key](const SpeedPanel::ShotRow* r) { return r->shot().key == key; }));
    }
}

}  // namespace
}  // namespace lumivid
