/*
 * Checks EditorModel's undo history and what follows from each write of the settings: saves,
 * rebuilds, animations, view signals, selection and toasts. Writes come in three forms. edit()
 * makes one undo step; beginGesture, update and commit make one step for a whole drag while
 * showing every position along the way; writeSettings and writeWithoutStep make no step. The tests
 * listen on ReelEdit::written and EditorModel's signals and drive the harness's fake clock and
 * work queue by hand, so saves, builds and previews happen only when a test advances time or runs
 * a job. Each case opens and closes its own model, with settle() and forget() between cases where
 * fixture counters are read.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/polish/motion.h"
#include "app/polish/with_motion.h"
#include "core/shots/storyboard.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

class EditorEditing : public ::testing::Test, public EditorHarness {};

// One edit() call is one undo step; a padding equal to the current one changes nothing and records
// no step.
void setPadding(EditorModel& model, double padding) {
    model.edit([padding](ProjectSettings& s) { s.padding = padding; });
}

// What a slider does: one gesture through `paddings`, ended by `commit`.
void dragPadding(EditorModel& model, std::initializer_list<double> paddings) {
    model.beginGesture(QStringLiteral("Padding"));
    for (double padding : paddings) model.update([padding](ProjectSettings& s) { s.padding = padding; });
    model.commit();
}

// Counts steps by undoing them all, so it leaves the model at the oldest state the history can
// reach; callers read the settings afterwards to get that state.
int undoDepth(EditorModel& model) {
    int depth = 0;
    while (model.canUndo()) {
        model.undo();
        ++depth;
    }
    return depth;
}

TEST_F(EditorEditing, UndoAndRedoStepThroughEditsAndGestures) {
    const double start = ProjectSettings{}.padding;
    // Each row runs a script on a fresh model and gives the padding, canUndo and canRedo it must
    // end with.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> script;
        double padding;
        bool canUndo;
        bool canRedo;
    } cases[] = {
        {"an edit, undone",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
         },
         start, false, true},
        {"undone and redone",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             m.redo();
         },
         0.1, true, false},
        {"a new edit clears redo",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             setPadding(m, 0.2);
             m.redo();
         },
         0.2, true, false},
        {"an edit that changes nothing keeps redo",
         [](EditorModel& m) {
             // Padding is back at its default after the undo, so setting the default again is no
             // change: no step is recorded and the redo of 0.1 survives.
             setPadding(m, 0.1);
             m.undo();
             setPadding(m, ProjectSettings{}.padding);
         },
         start, false, true},
        {"undo and redo on empty stacks",
         [](EditorModel& m) {
             m.undo();
             m.redo();
         },
         start, false, false},
        {"a whole drag is one step",
         [](EditorModel& m) {
             dragPadding(m, {0.1, 0.2, 0.3});
             m.undo();
         },
         start, false, true},
        {"and comes back whole",
         [](EditorModel& m) {
             dragPadding(m, {0.1, 0.2, 0.3});
             m.undo();
             m.redo();
         },
         0.3, true, false},
        {"a drag that ended where it began records nothing and keeps redo",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             // The drag passes 0.3 but ends at the default it started from, so commit records
             // nothing and the redo stays.
             dragPadding(m, {0.3, ProjectSettings{}.padding});
         },
         start, false, true},
        {"a drag shows every position before it ends",
         [](EditorModel& m) {
             // With no commit the drag is still open: 0.2 is shown, but no step exists yet, so
             // canUndo is false.
             m.beginGesture(QStringLiteral("Padding"));
             m.update([](ProjectSettings& s) { s.padding = 0.2; });
         },
         0.2, false, false},
        {"a cancelled drag puts everything back",
         [](EditorModel& m) {
             m.beginGesture(QStringLiteral("Padding"));
             m.update([](ProjectSettings& s) { s.padding = 0.2; });
             m.cancel();
         },
         start, false, false},
        {"an edit during a drag ends the drag first",
         [](EditorModel& m) {
             m.beginGesture(QStringLiteral("Padding"));
             m.update([](ProjectSettings& s) { s.padding = 0.2; });
             // edit() during the open drag first closes the drag as its own step and then records
             // the shadow edit, so two undos are needed to get back to the start.
             m.edit([](ProjectSettings& s) { s.shadow = 0.1; });
             m.undo();
             m.undo();
         },
         start, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        c.script(*model);
        EXPECT_DOUBLE_EQ(model->settings().padding, c.padding);
        EXPECT_EQ(model->canUndo(), c.canUndo);
        EXPECT_EQ(model->canRedo(), c.canRedo);
        model->close();
    }
}

// The faults an earlier history had: a limit that gestures went past, a write outside the
// history taken back by an unrelated undo, an undone edit brought back by a drag that went on
// after Ctrl+Z, and a drag back to its start left as a step.
TEST_F(EditorEditing, TheHistoryHoldsItsRulesWhateverTheOrderOfGesturesAndUndos) {
    const double start = ProjectSettings{}.padding;
    // Each row scripts a sequence over a reel split at 10 and then checks one rule of the history.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> script;
        std::function<void(const EditorModel&)> check;
    } cases[] = {
        {"300 zoom-slider key presses keep 100 steps",
         [](EditorModel& m) {
             const Shot shot = m.shots().front();
             m.setZoom(2.0, shot);
             // setZoom makes shot 1 a zoom shot; the 300 gestures then alternate 2.5 and 3.0, so
             // each commit changes the value and records a step, 301 steps in all, trimmed to
             // kHistoryLimit.
             for (int i = 0; i < 300; ++i) {
                 m.beginGesture(QStringLiteral("Zoom"));
                 m.slideZoom(i % 2 == 0 ? 2.5 : 3.0, m.shots().front());
                 m.commit();
             }
         },
         [](const EditorModel& m) { EXPECT_EQ(m.reel().undoDepth(), EditorModel::kHistoryLimit); }},
        {"a write outside the history survives the undo of an earlier edit",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             // followCursor is written without a step, so undoing the padding step must not take
             // it back.
             m.reel().writeWithoutStep([](ProjectSettings& s) { s.followCursor = false; });
             m.undo();
         },
         [start](const EditorModel& m) {
             EXPECT_DOUBLE_EQ(m.settings().padding, start);
             EXPECT_FALSE(m.settings().followCursor);
         }},
        {"and its redo",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             // Written between the undo and the redo, the change must outlive the redo too.
             m.reel().writeWithoutStep([](ProjectSettings& s) { s.followCursor = false; });
             m.redo();
         },
         [](const EditorModel& m) {
             EXPECT_DOUBLE_EQ(m.settings().padding, 0.1);
             EXPECT_FALSE(m.settings().followCursor);
         }},
        {"Ctrl+Z in a drag, more dragging and a release: the undone drag stays undone",
         [](EditorModel& m) {
             m.beginGesture(QStringLiteral("Padding"));
             m.update([](ProjectSettings& s) { s.padding = 0.1; });
             // Ctrl+Z arrives mid-drag. Whatever the later update and commit record, one undo must
             // bring padding back to its start with nothing left to undo.
             m.undo();
             m.update([](ProjectSettings& s) { s.padding = 0.3; });
             m.commit();
             m.undo();
         },
         [start](const EditorModel& m) {
             EXPECT_DOUBLE_EQ(m.settings().padding, start);
             EXPECT_FALSE(m.canUndo());
         }},
        {"a drag that ends where it began leaves no step",
         [](EditorModel& m) {
             const Shot shot = m.shots().front();
             m.beginGesture(QStringLiteral("Move Edge"));
             // moveEdge returns where the edge went, and the second move starts from that value,
             // so the edge returns to shot.end even if the first move stopped short.
             const double moved = m.moveEdge(shot.end, shot.end + 1);
             m.moveEdge(moved, shot.end);
             m.commit();
         },
         [](const EditorModel& m) {
             EXPECT_FALSE(m.canUndo());
             EXPECT_EQ(m.reel().undoDepth(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        // The split at 10 is written outside the history, so each row starts with two shots and an
        // empty undo stack.
        test::writeSettings(*model, settingsWith([](ProjectSettings& s) { s.splits = {10}; }));
        c.script(*model);
        c.check(*model);
        model->close();
    }
}

TEST_F(EditorEditing, TheHistoryKeepsTheLastHundredSteps) {
    // `oldest` is the padding at the bottom of the history. With 101 edits the first step drops
    // out, so the bottom is the first edit's 0.001. With 100 edits, a drag and an edit there are
    // 102 steps, the two oldest go, and the bottom is 0.002.
    const struct {
        const char* name;
        int edits;
        bool dragFirst;  // a drag and an edit after the edits
        int depth;
        double oldest;  // the padding the last undo returns to
    } cases[] = {
        {"100 edits", 100, false, 100, ProjectSettings{}.padding},
        {"101 edits", 101, false, 100, 0.001},
        {"100 edits, a drag and an edit", 100, true, 100, 0.002},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        // Each edit sets a different padding, i × 0.001, so every call records a step.
        for (int i = 1; i <= c.edits; ++i) setPadding(*model, i * 0.001);
        if (c.dragFirst) {
            dragPadding(*model, {0.4});
            setPadding(*model, 0.5);
        }
        // undoDepth also rewinds the model, so the padding read next is the oldest state kept.
        EXPECT_EQ(undoDepth(*model), c.depth);
        EXPECT_DOUBLE_EQ(model->settings().padding, c.oldest);
        model->close();
    }
}

TEST_F(EditorEditing, EditsAnimateWithTheSpringOrTheFadeForLessMotion) {
    // The environment flag picks the animation: "0" gives the spring, "1" the fade.
    const struct {
        const char* reduced;
        Animation animation;
    } cases[] = {{"0", Motion::spring()}, {"1", Motion::fade()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduced);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        auto model = openReady();
        std::vector<std::optional<Animation>> seen;
        // MotionTransaction::current(), read inside the written signal, is the animation the write
        // runs under, if any.
        QObject::connect(&model->reel(), &ReelEdit::written,
                         [&] { seen.push_back(MotionTransaction::current()); });
        setPadding(*model, 0.1);
        model->undo();
        model->redo();
        model->beginGesture(QStringLiteral("Padding"));
        model->update([](ProjectSettings& s) { s.padding = 0.2; });
        model->commit();
        // The edit, the undo and the redo each write with the chosen animation; the gesture adds
        // one write with no animation.
        EXPECT_EQ(seen, (std::vector<std::optional<Animation>>{c.animation, c.animation, c.animation, std::nullopt}));
        model->close();
    }
    // Set back to "0" so later tests see the spring.
    qputenv("LUMIVID_REDUCED_MOTION", "0");
}

TEST_F(EditorEditing, ChangesCloserThan600msApartAreSavedOnce600msAfterTheLast) {
    // Changes at 0, 300 and 800 ms each come within 600 ms of the one before, so one save lands at
    // 800 + 600 = 1400. At 0 and 700 the gap is over 600, so each change is saved on its own, at
    // 600 and 1300.
    const struct {
        std::vector<std::int64_t> changesAtMs;
        std::vector<std::int64_t> savesAtMs;
    } cases[] = {
        {{0, 300, 800}, {1400}},
        {{0, 700}, {600, 1300}},
        {{0}, {600}},
    };
    for (const auto& c : cases) {
        auto model = openReady();
        const std::int64_t opened = clock.nowMs();
        saves.clear();
        for (std::size_t i = 0; i < c.changesAtMs.size(); ++i) {
            // Advances by the difference, so each change lands at its offset from opening rather
            // than from the previous change.
            clock.advance(opened + c.changesAtMs[i] - clock.nowMs());
            const double padding = 0.1 + 0.01 * double(i);
            model->update([padding](ProjectSettings& s) { s.padding = padding; });
        }
        // Three seconds with no changes lets any pending save fire.
        clock.advance(3000);
        std::vector<std::int64_t> savedAt;
        for (const auto& save : saves) savedAt.push_back(save.atMs - opened);
        EXPECT_EQ(savedAt, c.savesAtMs);
        // The last save holds the final padding, and the project info matches the model.
        EXPECT_DOUBLE_EQ(saves.back().settings.padding, model->settings().padding);
        EXPECT_EQ(model->project().info().settings, model->settings());
        model->close();
    }
}

TEST_F(EditorEditing, AWriteOfTheSameValueIsToldButChangesNothing) {
    auto model = openReady();
    QSignalSpy told(&model->reel(), &ReelEdit::written);
    // Writing the current settings and an empty gesture are each told through written, two signals
    // in all, yet neither records a step, saves, rebuilds, swaps the renderer or asks for look
    // previews, even after a second of clock time and a settle.
    test::writeSettings(*model, model->settings());
    model->beginGesture(QStringLiteral("Padding"));
    model->update([](ProjectSettings&) {});
    model->commit();
    EXPECT_EQ(told.count(), 2);
    EXPECT_FALSE(model->canUndo());
    clock.advance(1000);
    settle();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(player->renderers, 0);
    EXPECT_TRUE(lookRequests.empty());
    model->close();
}

TEST_F(EditorEditing, AChangeRebuildsOrSwapsTheLookAndRedrawsTheLookPreviewsOnlyWhenTheyShowIt) {
    // Padding, shadow, aspect and gradient swap the player's renderer without a build; cuts and
    // trim rebuild the composition without a swap. Only aspect and gradient leave a look-preview
    // job held.
    const struct {
        const char* name;
        std::function<void(ProjectSettings&)> change;
        int builds;
        int swaps;
        bool lookPreviews;
    } cases[] = {
        {"padding", [](ProjectSettings& s) { s.padding = 0.2; }, 0, 1, false},
        {"shadow", [](ProjectSettings& s) { s.shadow = 0.2; }, 0, 1, false},
        {"aspect", [](ProjectSettings& s) { s.aspect = AspectRatio::square; }, 0, 1, true},
        {"gradient", [](ProjectSettings& s) { s.gradientIndex = 3; }, 0, 1, true},
        {"cuts",
         [](ProjectSettings& s) {
             s.cuts = {CutSegment{Uuid::random(), 4, 8}};
         },
         1, 0, false},
        {"trim", [](ProjectSettings& s) { s.trimStart = 1; }, 1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        model->edit(c.change);
        // Advancing by 0 lets the clock fire whatever is already due before the look job is run by
        // hand.
        clock.advance(0);
        // The new look's renderer is made off the main thread.
        work->run(EditorJob::look);
        clock.advance(349);
        // The build runs, and with it the seek that keeps the playhead in place; its Look
        // previews would come 0.35 s after that.
        work->run(EditorJob::composition);
        EXPECT_EQ(work->held(EditorJob::lookPreviews), 0u);
        // This last millisecond brings the clock to 350 ms, when a look-preview job is held for
        // the changes that show in previews.
        clock.advance(1);
        EXPECT_EQ(builds, c.builds);
        EXPECT_EQ(player->renderers, c.swaps);
        EXPECT_EQ(work->held(EditorJob::lookPreviews), c.lookPreviews ? 1u : 0u);
        model->close();
        settle();
        // forget() lets the next case count builds from zero.
        forget();
    }
}

TEST_F(EditorEditing, ObserversOfAWriteReadTheShotsOfTheNewSettings) {
    const struct {
        const char* name;
        std::function<void(EditorModel&)> write;
    } cases[] = {
        {"an edit", [](EditorModel& m) { m.edit([](ProjectSettings& s) { s.splits = {10}; }); }},
        {"a gesture",
         [](EditorModel& m) { m.update([](ProjectSettings& s) { s.splits = {10}; }); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        std::vector<std::size_t> heard;
        // The handler reads the shots at the moment of the signal; a split at 10 makes two, so for
        // edits and gestures alike the shot list is already rebuilt when written fires.
        QObject::connect(&model->reel(), &ReelEdit::written, [&] { heard.push_back(model->shots().size()); });
        c.write(*model);
        EXPECT_EQ(heard, std::vector<std::size_t>{2});
        model->close();
        settle();
        forget();
    }
}

TEST_F(EditorEditing, EachChangeIsToldToTheViewsOfItsOwnPart) {
    // Each row gives how many shotsChanged, timelineChanged and lookChanged signals one edit must
    // emit. A split tells the shots only; a zoom tells the shots and the look; a cut or a trim
    // tells the shots and the timeline; padding tells the look only; an empty change tells none.
    const struct {
        const char* name;
        std::function<void(ProjectSettings&)> change;
        int shots;
        int timeline;
        int look;
    } cases[] = {
        {"padding", [](ProjectSettings& s) { s.padding = 0.2; }, 0, 0, 1},
        {"a split", [](ProjectSettings& s) { s.splits = {10}; }, 1, 0, 0},
        {"a zoom", [](ProjectSettings& s) { s.zooms = {ZoomSegment{Uuid::random(), 4, 8, 2.0}}; }, 1, 0, 1},
        {"a cut", [](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 4, 8}}; }, 1, 1, 0},
        {"a trim", [](ProjectSettings& s) { s.trimStart = 1; }, 1, 1, 0},
        {"a trim and a padding at once", [](ProjectSettings& s) {
             s.trimStart = 1;
             s.padding = 0.2;
         }, 1, 1, 1},
        {"nothing", [](ProjectSettings&) {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        QSignalSpy shots(model.get(), &EditorModel::shotsChanged);
        QSignalSpy timeline(model.get(), &EditorModel::timelineChanged);
        QSignalSpy look(model.get(), &EditorModel::lookChanged);
        model->edit(c.change);
        EXPECT_EQ(shots.count(), c.shots);
        EXPECT_EQ(timeline.count(), c.timeline);
        EXPECT_EQ(look.count(), c.look);
        model->close();
        settle();
        forget();
    }
}

// Where the selection stands, as the range of the selected shot; none without one.
std::optional<std::pair<double, double>> selectedRange(const EditorModel& model) {
    // Returns the range rather than the key, so selections can be compared across steps whose shot
    // lists differ.
    const std::optional<Shot> shot = model.selectedShot();
    if (!shot) return std::nullopt;
    return std::pair{shot->start, shot->end};
}

// Undo and redo put the selection back as it stood on that side of each step, whatever the
// steps did to the shots (keys are worked out afresh for each shot list), and bring the playhead
// into the selected shot, so the inspector, the storyboard and the stage name one shot.
TEST_F(EditorEditing, UndoAndRedoPutTheSelectionBackAsItWasAtThatStep) {
    // Shots: 0–5 wide, 5–10 zoom, 10–15 wide, 15–20 zoom, 20–30 wide.
    const ProjectSettings zooms = settingsWith([](ProjectSettings& s) {
        s.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2.0}, ZoomSegment{Uuid::random(), 15, 20, 2.0}};
    });
    using Action = std::function<void(EditorModel&)>;
    // pick(at) builds a step that selects the shot covering `at`.
    const auto pick = [](double at) {
        return [at](EditorModel& m) { m.select(Storyboard::shot(at, m.shots()), true); };
    };
    const struct {
        const char* name;
        // Each step: what the user selects first (none: leaves it), then the command, one step.
        std::vector<std::pair<Action, Action>> steps;
    } cases[] = {
        {"z then s on the wide shot between two zooms",
         {{pick(12), [](EditorModel& m) { m.toggleZoom(); }}, {{}, [](EditorModel& m) { m.cycleSpeed(); }}}},
        {"a split selects its second half",
         {{pick(2), [](EditorModel& m) {
               m.seek(25);
               m.splitAtPlayhead();
           }}}},
        {"a join selects the joined shot", {{pick(27), [](EditorModel& m) { m.joinWithNext(m.shots()[0]); }}}},
        {"auto shots clears the selection", {{pick(17), [](EditorModel& m) { m.autoShots(); }}}},
        {"another shot picked between two steps",
         {{pick(7), [](EditorModel& m) { m.setSpeed(2); }},
          {pick(22), [](EditorModel& m) { m.setZoom(3); }},
          {{}, [](EditorModel& m) { m.cutShot(); }}}},
        // The zoom's end dragged deep into the wide shot after it: by the drag's end the zoom's
        // middle lies where the wide shot was before it.
        {"an edge of the selected shot dragged",
         {{pick(17), [](EditorModel& m) {
               m.beginGesture(QStringLiteral("Edge"));
               m.moveEdge(20, 24);
               m.moveEdge(24, 29);
               m.commit();
           }}}},
        {"the selection cleared before a step",
         {{pick(12), [](EditorModel& m) { m.setSpeed(4); }},
          {[](EditorModel& m) { m.select(std::nullopt, false); },
           [](EditorModel& m) {
               m.seek(2);
               m.cycleSpeed();
           }}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(zooms);
        // The selection on each side of each step, as the user left it.
        std::vector<std::optional<std::pair<double, double>>> sides;
        // sides[i] is the selection just before step i + 1 runs, and the last entry is the
        // selection after the final step.
        for (const auto& [select, command] : c.steps) {
            if (select) select(*model);
            sides.push_back(selectedRange(*model));
            const int depth = model->reel().undoDepth();
            command(*model);
            // One step per command keeps each undo and redo below in line with the recorded sides.
            ASSERT_EQ(model->reel().undoDepth(), depth + 1) << "each command is one step";
        }
        sides.push_back(selectedRange(*model));
        // True when nothing is selected, or when the shot under the playhead has the selected
        // shot's key.
        const auto playheadInSelection = [&] {
            const std::optional<Shot> selected = model->selectedShot();
            if (!selected) return true;
            const std::optional<Shot> under = Storyboard::shot(model->clock().time(), model->shots());
            return under && under->key == selected->key;
        };
        // `i-- > 0` walks from the last step down to the first without wrapping the unsigned
        // index; undoing step i + 1 must restore sides[i].
        for (std::size_t i = c.steps.size(); i-- > 0;) {
            SCOPED_TRACE("undo of step " + std::to_string(i + 1));
            model->undo();
            EXPECT_EQ(selectedRange(*model), sides[i]);
            EXPECT_TRUE(playheadInSelection());
        }
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("redo of step " + std::to_string(i + 1));
            // Redoing step i + 1 must give back the selection that followed it, sides[i + 1].
            model->redo();
            EXPECT_EQ(selectedRange(*model), sides[i + 1]);
            EXPECT_TRUE(playheadInSelection());
        }
        model->close();
        settle();
        forget();
    }
}

// A toast that tells of a step leaves when the step is undone; a toast of something else, or of
// a step still done, stays.
TEST_F(EditorEditing, AStepsToastLeavesWhenTheStepIsUndone) {
    // toastStays says whether any toast is still up after the script.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> script;
        bool toastStays;
    } cases[] = {
        {"a speed cycled, undone",
         [](EditorModel& m) {
             m.seek(15);
             m.cycleSpeed();
             m.undo();
         },
         false},
        {"a cut, undone with Ctrl+Z",
         [](EditorModel& m) {
             m.seek(15);
             m.cutShot();
             m.undo();
         },
         false},
        {"a speed cycled after a padding, undone and redone: told no more",
         [](EditorModel& m) {
             setPadding(m, 0.2);
             m.seek(15);
             m.cycleSpeed();
             m.undo();
             // The redo brings the speed back but does not show its toast again.
             m.redo();
         },
         false},
        {"a speed cycled, an earlier step's undo waits for it",
         [](EditorModel& m) {
             m.seek(15);
             m.cycleSpeed();
             setPadding(m, 0.2);
             // The undo takes back the padding, not the speed, so the speed's toast stays.
             m.undo();
         },
         true},
        {"a refused split after a speed cycled, the speed undone",
         [](EditorModel& m) {
             m.seek(15);
             m.cycleSpeed();
             // 10.1 is 0.1 s from the edge at 10, so the split is refused and its toast replaces
             // the speed's; undoing the speed leaves that refusal toast up.
             m.seek(10.1);
             m.splitAtPlayhead();
             m.undo();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shot 2 spans 10–20, so seeking to 15 puts the speed and cut commands on it.
        auto model = openReady(settingsWith([](ProjectSettings& s) { s.splits = {10, 20}; }));
        present(*model);
        c.script(*model);
        EXPECT_EQ(toaster.current().has_value(), c.toastStays);
        model->close();
        settle();
        forget();
        // Any toast a case left is dismissed so the next case starts with none.
        toaster.dismiss();
    }
}

}  // namespace
}  // namespace lumivid
