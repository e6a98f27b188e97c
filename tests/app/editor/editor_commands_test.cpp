/*
 * Drives the editor's per-shot commands through EditorHarness on a 30 s reel split at 10 s and 20
 * s, and checks the shots, toasts, beeps, selection and undo state each command leaves. The
 * table-driven tests open a fresh model per case with openReady, seek the playhead, run one
 * command, read the shot back with Storyboard::shot at a time inside it, and close the model
 * before the next case. The toaster and the beep count belong to the shared fixture, so cases that
 * read them dismiss the toast or call forget() between runs. Shot 2 is the 10–20 s shot, and
 * selectedShotTime reports a selected shot's midpoint, 15 for shot 2.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/shots/storyboard.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

// Mixes the harness into a gtest fixture so tests reach its toaster, beeps and openReady directly;
// one fixture object serves every case of a test, so a toast or count left by one case is still
// there in the next unless cleared.
class EditorCommands : public ::testing::Test, public EditorHarness {
protected:
    // Returns an empty string when no toast is up, so a missing toast fails the text comparison
    // instead of dereferencing an empty optional.
    QString toastText() const { return toaster.current() ? toaster.current()->text : QString(); }
};

// A reel of 30 s cut into shots at 10 s and 20 s.
ProjectSettings threeShots(const std::function<void(ProjectSettings&)>& more = {}) {
    // `more` runs after the splits are set, so callers can lay speeds, cuts or zooms over the
    // three shots; an empty function is skipped.
    return settingsWith([&](ProjectSettings& s) {
        s.splits = {10, 20};
        if (more) more(s);
    });
}

TEST_F(EditorCommands, CycleSpeedGoesToTheNextOfOneTwoFourAndEightAndSaysSo) {
    // Each row gives shot 2's starting rate, the rate cycleSpeed must leave and the toast it must
    // show. On the 1, 2, 4, 8 ladder the rate steps up and 8 wraps to 1; off the ladder, 1.5 goes
    // to 2 and 0.5 to 1, while 7.995 is not taken as 8 and goes to normal speed.
    const struct {
        double rate;
        double next;
        const char* toast;
    } cases[] = {
        {1.0, 2, "Shot 2 at 2×"},
        {1.5, 2, "Shot 2 at 2×"},
        {2.0, 4, "Shot 2 at 4×"},
        {4.0, 8, "Shot 2 at 8×"},
        {8.0, 1, "Shot 2 at normal speed"},
        {0.5, 1, "Shot 2 at normal speed"},
        {7.995, 1, "Shot 2 at normal speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        auto model = openReady(threeShots([&](ProjectSettings& s) {
            // A rate of 1 writes no segment, so the normal-speed rows start from the absence of
            // any speed over 10–20.
            if (c.rate != 1.0) s.speeds = {SpeedSegment{Uuid::random(), 10, 20, c.rate}};
        }));
        // Nothing is selected yet, so the command acts on the shot under the playhead, shot 2.
        model->seek(15);
        model->cycleSpeed();
        const auto shot = Storyboard::shot(15, model->shots());
        ASSERT_TRUE(shot);
        EXPECT_DOUBLE_EQ(shot->rate, c.next);
        EXPECT_EQ(toastText(), QString::fromUtf8(c.toast));
        EXPECT_EQ(toaster.current()->symbol, QStringLiteral("forward.fill"));
        // The shot acted on is selected.
        EXPECT_EQ(model->selectedShotTime(), 15.0);
        model->close();
    }
}

TEST_F(EditorCommands, ZoomAndSpeedCommandsLeaveACutShotAndANoShotAlone) {
    // Each row wraps one shot command. All of them run with the playhead over the cut middle shot,
    // where they must change nothing, raise no toast and add no undo step.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> command;
    } commands[] = {
        {"cycle speed", [](EditorModel& m) { m.cycleSpeed(); }},
        {"toggle zoom", [](EditorModel& m) { m.toggleZoom(); }},
        {"set zoom", [](EditorModel& m) { m.setZoom(3); }},
        {"set speed", [](EditorModel& m) { m.setSpeed(4); }},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command.name);
        auto model = openReady(threeShots([](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 10, 20}}; }));
        // The settings are copied before the command so the comparison afterwards catches any
        // write, even one that leaves the shot cut.
        const ProjectSettings before = model->settings();
        model->seek(15);
        command.command(*model);
        EXPECT_EQ(model->settings(), before);
        EXPECT_FALSE(toaster.current());
        EXPECT_FALSE(model->canUndo());
        model->close();
    }
    // A reel trimmed to nothing has no shot under the playhead.
    auto empty = openReady(settingsWith([](ProjectSettings& s) { s.trimEnd = 0.01; }));
    // cycleSpeed and cutShot find no shot here and must record no step and raise no toast.
    empty->cycleSpeed();
    empty->cutShot();
    EXPECT_FALSE(empty->canUndo());
    EXPECT_FALSE(toaster.current());
}

TEST_F(EditorCommands, ToggleZoomZoomsAWideShotToTheDefaultLevelAndAZoomShotBackToWide) {
    // A stored default of "lots" is not a number, so it falls back to 2 like the unset row, while
    // "3.5" is used as given. The zoomed row starts at 2.5 and shows that zooming out ignores the
    // stored default: the shot goes back to scale 1.
    const struct {
        const char* name;
        std::optional<QString> stored;
        bool zoomed;   // the shot starts as a zoom shot of 2.5
        double scale;  // 1: no zoom left
    } cases[] = {
        {"unset", std::nullopt, false, 2.0},
        {"a text", QStringLiteral("lots"), false, 2.0},
        {"a number", QStringLiteral("3.5"), false, 3.5},
        {"a zoom shot", QStringLiteral("3.5"), true, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.stored) storeDefaultZoom(*c.stored);
        auto model = openReady(threeShots([&](ProjectSettings& s) {
            if (c.zoomed) s.zooms = {ZoomSegment{Uuid::random(), 10, 20, 2.5}};
        }));
        model->seek(15);
        model->toggleZoom();
        const auto shot = Storyboard::shot(15, model->shots());
        ASSERT_TRUE(shot);
        EXPECT_DOUBLE_EQ(shot->scale, c.scale);
        // A scale above 1 is a zoom shot and exactly 1 is wide, so the expected kind follows from
        // the expected scale.
        EXPECT_EQ(shot->kind, c.scale > 1 ? Shot::Kind::zoom : Shot::Kind::wide);
        model->close();
    }
}

TEST_F(EditorCommands, ToggleZoomActsOnTheSelectedShotElseTheOneUnderThePlayheadAndSelectsIt) {
    // The first toggle, with nothing selected, targets the shot under the playhead at 15 and
    // selects it. Shot 3 is then selected while the playhead stays at 15, so the second toggle
    // must follow the selection rather than the playhead.
    auto model = openReady(threeShots());
    model->seek(15);
    model->toggleZoom();
    EXPECT_EQ(model->selectedShotTime(), 15.0);
    EXPECT_EQ(Storyboard::shot(15, model->shots())->kind, Shot::Kind::zoom);

    model->select(Storyboard::shot(25, model->shots()), false);
    model->toggleZoom();
    EXPECT_EQ(Storyboard::shot(25, model->shots())->kind, Shot::Kind::zoom);
    // Shot 1 (0–10) is neither under the playhead nor selected, so it stays wide; 25 is the
    // midpoint of the selected 20–30 shot.
    EXPECT_EQ(Storyboard::shot(5, model->shots())->kind, Shot::Kind::wide);
    EXPECT_EQ(model->selectedShotTime(), 25.0);
}

TEST_F(EditorCommands, SplitRefusesNearAShotEdgeWithABeepAndAToast) {
    const struct {
        double playhead;
        bool splits;
    } cases[] = {{10.2, false}, {19.8, false}, {10.4, true}, {15, true}, {0.1, false}, {29.9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playhead);
        auto model = openReady(threeShots());
        model->seek(c.playhead);
        model->splitAtPlayhead();
        // A split turns the three shots into four; a refusal leaves three and beeps once.
        EXPECT_EQ(model->shots().size(), c.splits ? 4u : 3u);
        EXPECT_EQ(beeps, c.splits ? 0 : 1);
        if (c.splits) {
            EXPECT_FALSE(toaster.current());
            ASSERT_TRUE(model->selectedShotTime());
            // The second half is selected.
            EXPECT_DOUBLE_EQ(Storyboard::shot(*model->selectedShotTime(), model->shots())->start, c.playhead);
        } else {
            EXPECT_EQ(toastText(), QStringLiteral("Too close to a shot edge to split"));
            EXPECT_EQ(toaster.current()->symbol, QStringLiteral("scissors"));
            EXPECT_FALSE(model->canUndo());
        }
        model->close();
        // Each case expects its beep count from zero, which relies on forget() between cases.
        forget();
    }
}

TEST_F(EditorCommands, CuttingAShotOffersUndoAndCuttingACutShotRestoresIt) {
    auto model = openReady(threeShots());
    const ProjectSettings before = model->settings();
    // At 12 the playhead is inside shot 2, which is 10 s long, hence the toast's "10s shorter".
    model->seek(12);
    model->cutShot();
    EXPECT_EQ(Storyboard::shot(12, model->shots())->kind, Shot::Kind::cut);
    ASSERT_TRUE(toaster.current());
    EXPECT_EQ(toastText(), QStringLiteral("Shot 2 cut · 10s shorter"));
    EXPECT_EQ(toaster.current()->symbol, QStringLiteral("scissors"));
    EXPECT_EQ(toaster.current()->actionTitle, QStringLiteral("Undo"));
    EXPECT_FALSE(model->selectedShotTime());

    // The toast's Undo, fired through its id, takes the whole cut back and leaves it redoable.
    toaster.triggerAction(toaster.current()->id);
    EXPECT_EQ(model->settings(), before);
    EXPECT_TRUE(model->canRedo());

    model->redo();
    // The toast is dismissed first, so the cutShot below restores the shot with no cut toast left
    // to turn into a "back" message.
    toaster.dismiss();
    model->cutShot();  // the shot under the playhead is cut: restored, without a toast
    EXPECT_EQ(Storyboard::shot(12, model->shots())->kind, Shot::Kind::wide);
    EXPECT_FALSE(toaster.current());
}

// Bringing a shot back while its cut is still being told turns that toast into the news that
// the shot is back; with the cut's toast gone (or another toast up since), a restore goes untold.
TEST_F(EditorCommands, RestoringAShotOverItsCutToastSaysItIsBack) {
    // Each row cuts shot 2 at 12, runs `between`, then restores the shot. While the cut's toast is
    // still up, both c and the Restore button turn it into the "back" toast; once that toast is
    // dismissed, or covered by shot 3's speed toast, the restore adds nothing and any other toast
    // stays.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> between;  // after the cut, before the restore
        std::function<void(EditorModel&)> restore;
        const char* toast;  // none: no toast after the restore
        const char* symbol;
    } cases[] = {
        {"c again", [](EditorModel&) {}, [](EditorModel& m) { m.cutShot(); }, "Shot 2 back · 10s longer",
         "arrow.uturn.backward"},
        {"the Restore button", [](EditorModel&) {},
         [](EditorModel& m) { m.restoreShot(*Storyboard::shot(12, m.shots())); }, "Shot 2 back · 10s longer",
         "arrow.uturn.backward"},
        {"c after the toast went", [this](EditorModel&) { toaster.dismiss(); },
         [](EditorModel& m) { m.cutShot(); }, nullptr, nullptr},
        {"c over another toast",
         [](EditorModel& m) {
             // Cycling shot 3 puts its own toast over the cut's while shot 2 stays cut.
             m.seek(25);
             m.cycleSpeed();
         },
         [](EditorModel& m) { m.restoreShot(*Storyboard::shot(12, m.shots())); }, "Shot 3 at 2×", "forward.fill"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(threeShots());
        model->seek(12);
        model->cutShot();
        ASSERT_EQ(toastText(), QStringLiteral("Shot 2 cut · 10s shorter"));
        c.between(*model);
        c.restore(*model);
        EXPECT_EQ(Storyboard::shot(12, model->shots())->kind, Shot::Kind::wide);
        if (c.toast == nullptr) {
            EXPECT_FALSE(toaster.current());
        } else {
            ASSERT_TRUE(toaster.current());
            EXPECT_EQ(toastText(), QString::fromUtf8(c.toast));
            EXPECT_EQ(toaster.current()->symbol, QString::fromUtf8(c.symbol));
        }
        model->close();
        // Clears whatever toast the case left, so the next case's check of the cut toast starts
        // clean.
        toaster.dismiss();
    }
}

TEST_F(EditorCommands, TheCutToastsUndoTakesBackThatCutOnly) {
    // `undoneByHistory` says whether the Undo popped the cut's own step, which leaves it redoable,
    // or had to take the cut back with a new step because something sits above it, which empties
    // redo.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> after;  // what happens between the cut and its Undo
        bool undoneByHistory;                     // the cut's own step went; else a new step
    } cases[] = {
        {"nothing", [](EditorModel&) {}, true},
        {"an edit", [](EditorModel& m) { m.setAspect(AspectRatio::square); }, false},
        {"a bound write",
         [](EditorModel& m) {
             // The aspect is written straight through writeSettings rather than as an edit; the
             // Undo must still take the cut back with a new step rather than by popping its step.
             ProjectSettings s = m.settings();
             s.aspect = AspectRatio::square;
             test::writeSettings(m, s);
         },
         false},
        {"an edit undone",
         [](EditorModel& m) {
             // The aspect edit is undone at once, so the cut's step is on top again and the Undo
             // pops it.
             m.setAspect(AspectRatio::square);
             m.undo();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(threeShots());
        model->seek(12);
        model->cutShot();
        // A copy of the toast keeps its id at hand whatever `after` does to the current toast.
        const Toaster::Toast cutToast = *toaster.current();
        // The aspect as `after` left it, compared after the Undo to show that only the cut was
        // taken back.
        const AspectRatio aspect = [&] {
            c.after(*model);
            return model->settings().aspect;
        }();
        toaster.triggerAction(cutToast.id);
        EXPECT_EQ(Storyboard::shot(12, model->shots())->kind, Shot::Kind::wide);
        // Whatever came after the cut stays.
        EXPECT_EQ(model->settings().aspect, aspect);
        EXPECT_EQ(model->canRedo(), c.undoneByHistory);
        model->close();
    }
}

TEST_F(EditorCommands, TrimsKeepHalfASecondBetweenThemAndStayInsideTheRecording) {
    // Each row gives the trims before, the playhead, which trim command runs and the trims
    // expected. An in point at 19.8 with the out point at 20 lands at 19.5, keeping 0.5 s. An out
    // point at 4 behind an in point at 10 goes to 10.5. With the out point at 0.3 the in point can
    // only go to 0. With the in point at 29.8 the out point stops at the recording's end, 30,
    // though the gap is then 0.2 s.
    const struct {
        const char* name;
        std::optional<double> trimEnd;
        double trimStart;
        double playhead;
        bool atStart;  // trimStartHere, else trimEndHere
        double start;
        std::optional<double> end;
    } cases[] = {
        {"in point at the playhead", std::nullopt, 0, 8, true, 8, std::nullopt},
        {"in point 0.2 s before the out point", 20.0, 0, 19.8, true, 19.5, 20.0},
        {"out point at the playhead", std::nullopt, 0, 8, false, 0, 8.0},
        {"out point before the in point", std::nullopt, 10, 4, false, 10, 10.5},
        {"in point before an out point under 0.5 s", 0.3, 0, 0.2, true, 0, 0.3},
        {"out point after an in point near the end", std::nullopt, 29.8, 5, false, 29.8, 30.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(settingsWith([&](ProjectSettings& s) {
            s.trimStart = c.trimStart;
            s.trimEnd = c.trimEnd;
        }));
        model->seek(c.playhead);
        if (c.atStart) {
            model->trimStartHere();
        } else {
            model->trimEndHere();
        }
        EXPECT_DOUBLE_EQ(model->settings().trimStart, c.start);
        EXPECT_EQ(model->settings().trimEnd, c.end);
        // clearTrim resets both sides: the start to 0 and the end to unset.
        model->clearTrim();
        EXPECT_EQ(model->settings().trimStart, 0);
        EXPECT_FALSE(model->settings().trimEnd);
        model->close();
    }
}

TEST_F(EditorCommands, SelectionAfterAutomaticShotsAndJoins) {
    // A zoom over 2–8 adds shots inside the first 10 s; shots()[1] is that zoom shot, selected so
    // autoShots has a selection to clear.
    auto model = openReady(threeShots([](ProjectSettings& s) { s.zooms = {ZoomSegment{Uuid::random(), 2, 8, 2}}; }));
    model->select(model->shots()[1], false);
    // No clicks: every zoom goes, and the selection with them.
    model->autoShots();
    EXPECT_TRUE(model->settings().zooms.empty());
    EXPECT_FALSE(model->selectedShotTime());

    const Shot last = model->shots().back();
    const ProjectSettings before = model->settings();
    // The last shot has no next shot, so the join writes nothing, but it still selects the shot it
    // was given, which selectedShotTime reports as its midpoint.
    model->joinWithNext(last);
    EXPECT_EQ(model->settings(), before);
    EXPECT_EQ(model->selectedShotTime(), last.mid());

    // The joined shot is the first one, kept under its own key, now as long as both.
    const Shot first = model->shots().front();
    // Both shots are read before the join, since the joined shot spans first.start to second.end
    // and its expected midpoint is built from them.
    const Shot second = model->shots()[1];
    model->joinWithNext(first);
    EXPECT_EQ(model->shots().size(), 2u);
    ASSERT_TRUE(model->reel().selectedShot());
    EXPECT_EQ(model->reel().selectedShot()->key, first.key);
    EXPECT_EQ(model->selectedShotTime(), first.start / 2 + second.end / 2);
}

}  // namespace
}  // namespace lumivid
