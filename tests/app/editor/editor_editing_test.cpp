#include <gtest/gtest.h>
#include <QSignalSpy>

#include <functional>

#include "app/polish/motion.h"
#include "app/polish/with_motion.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

class EditorEditing : public ::testing::Test, public EditorHarness {};

void setPadding(EditorModel& model, double padding) {
    model.edit([padding](ProjectSettings& s) { s.padding = padding; });
}

// What a control bound to the settings does: writes the value, no undo step.
void dragPadding(EditorModel& model, double padding) {
    ProjectSettings settings = model.settings();
    settings.padding = padding;
    model.setSettings(settings);
}

int undoDepth(EditorModel& model) {
    int depth = 0;
    while (model.canUndo()) {
        model.undo();
        ++depth;
    }
    return depth;
}

TEST_F(EditorEditing, UndoAndRedoStepThroughEditsAndTheWritesThatJoinedThem) {
    const double start = ProjectSettings{}.padding;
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
             m.beginEdgeDrag();
             dragPadding(m, 0.1);
             dragPadding(m, 0.2);
             dragPadding(m, 0.3);
             m.undo();
         },
         start, false, true},
        {"a drag that moved nothing is still a step",
         [](EditorModel& m) {
             m.beginEdgeDrag();
             m.undo();
         },
         start, false, true},
        {"a drag recorded as it ends is one step",
         [](EditorModel& m) {
             const ProjectSettings before = m.settings();
             dragPadding(m, 0.1);
             dragPadding(m, 0.2);
             m.recordStep(before);
             m.undo();
         },
         start, false, true},
        {"and comes back whole",
         [](EditorModel& m) {
             const ProjectSettings before = m.settings();
             dragPadding(m, 0.1);
             dragPadding(m, 0.2);
             m.recordStep(before);
             m.undo();
             m.redo();
         },
         0.2, true, false},
        {"a drag that ended where it began records nothing and keeps redo",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             const ProjectSettings before = m.settings();
             dragPadding(m, 0.3);
             dragPadding(m, before.padding);
             m.recordStep(before);
         },
         start, false, true},
        {"an edit and a bound write go back together",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             dragPadding(m, 0.2);
             m.undo();
         },
         start, false, true},
        {"and come back together",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             dragPadding(m, 0.2);
             m.undo();
             m.redo();
         },
         0.2, true, false},
        {"redo replaces a write made after undo",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             dragPadding(m, 0.05);
             m.redo();
         },
         0.1, true, false},
        {"and undo then returns to that write",
         [](EditorModel& m) {
             setPadding(m, 0.1);
             m.undo();
             dragPadding(m, 0.05);
             m.redo();
             m.undo();
         },
         0.05, false, true},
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

TEST_F(EditorEditing, TheHistoryKeepsTheLastHundredSteps) {
    const struct {
        const char* name;
        int edits;
        bool dragFirst;  // a drag after 100 edits takes the history past the limit
        int depth;
        double oldest;  // the padding the last undo returns to
    } cases[] = {
        {"100 edits", 100, false, 100, ProjectSettings{}.padding},
        {"101 edits", 101, false, 100, 0.001},
        {"100 edits, a drag and an edit", 100, true, 101, 0.001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        for (int i = 1; i <= c.edits; ++i) setPadding(*model, i * 0.001);
        if (c.dragFirst) {
            model->beginEdgeDrag();
            setPadding(*model, 0.5);
        }
        EXPECT_EQ(undoDepth(*model), c.depth);
        EXPECT_DOUBLE_EQ(model->settings().padding, c.oldest);
        model->close();
    }
}

TEST_F(EditorEditing, EditsAnimateWithTheSpringOrTheFadeForLessMotion) {
    const struct {
        const char* reduced;
        Animation animation;
    } cases[] = {{"0", Motion::spring()}, {"1", Motion::fade()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reduced);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        auto model = openReady();
        std::vector<std::optional<Animation>> seen;
        QObject::connect(model.get(), &EditorModel::settingsChanged,
                         [&] { seen.push_back(MotionTransaction::current()); });
        setPadding(*model, 0.1);
        model->undo();
        model->redo();
        dragPadding(*model, 0.2);
        EXPECT_EQ(seen, (std::vector<std::optional<Animation>>{c.animation, c.animation, c.animation, std::nullopt}));
        model->close();
    }
    qputenv("LUMIVID_REDUCED_MOTION", "0");
}

TEST_F(EditorEditing, ChangesCloserThan600msApartAreSavedOnce600msAfterTheLast) {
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
            clock.advance(opened + c.changesAtMs[i] - clock.nowMs());
            dragPadding(*model, 0.1 + 0.01 * double(i));
        }
        clock.advance(3000);
        std::vector<std::int64_t> savedAt;
        for (const auto& save : saves) savedAt.push_back(save.atMs - opened);
        EXPECT_EQ(savedAt, c.savesAtMs);
        EXPECT_DOUBLE_EQ(saves.back().settings.padding, model->settings().padding);
        EXPECT_EQ(model->project().info().settings, model->settings());
        model->close();
    }
}

TEST_F(EditorEditing, AWriteOfTheSameValueIsToldButChangesNothing) {
    auto model = openReady();
    QSignalSpy told(model.get(), &EditorModel::settingsChanged);
    model->setSettings(model->settings());
    model->beginEdgeDrag();
    model->undo();  // writes back an equal value
    EXPECT_EQ(told.count(), 2);
    EXPECT_TRUE(model->canRedo());
    clock.advance(1000);
    settle();
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(builds, 0);
    EXPECT_EQ(player->renderers, 0);
    EXPECT_TRUE(lookRequests.empty());
    model->close();
}

TEST_F(EditorEditing, AChangeRebuildsOrSwapsTheLookAndRedrawsTheLookPreviewsOnlyWhenTheyShowIt) {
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
        clock.advance(0);
        clock.advance(349);
        // The build runs, and with it the seek that keeps the playhead in place; its Look
        // previews would come 0.35 s after that.
        work->run(EditorJob::composition);
        EXPECT_EQ(work->held(EditorJob::lookPreviews), 0u);
        clock.advance(1);
        EXPECT_EQ(builds, c.builds);
        EXPECT_EQ(player->renderers, c.swaps);
        EXPECT_EQ(work->held(EditorJob::lookPreviews), c.lookPreviews ? 1u : 0u);
        model->close();
        settle();
        forget();
    }
}

TEST_F(EditorEditing, ObserversOfAWriteReadTheShotsOfTheNewSettings) {
    const struct {
        const char* name;
        std::function<void(EditorModel&)> write;
    } cases[] = {
        {"an edit", [](EditorModel& m) { m.edit([](ProjectSettings& s) { s.splits = {10}; }); }},
        {"a direct write",
         [](EditorModel& m) { m.setSettings(settingsWith([](ProjectSettings& s) { s.splits = {10}; })); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady();
        std::vector<std::size_t> heard;
        QObject::connect(model.get(), &EditorModel::settingsChanged, [&] { heard.push_back(model->shots().size()); });
        c.write(*model);
        EXPECT_EQ(heard, std::vector<std::size_t>{2});
        model->close();
        settle();
        forget();
    }
}

}  // namespace
}  // namespace lumivid
