/*
 * Checks that EditorKeys turns key presses into playhead moves, shot selection, shot edits, undo
 * and redo, and requests to the window. Each case opens a model through the harness, attaches
 * EditorKeys to a freshly shown and active host widget, clicks keys on that widget and then reads
 * the model. Requests for a section, the library or render go through three callbacks that append
 * names to `asked`, so the tests can compare their order. Every case closes its model itself, and
 * the host is dropped in TearDown or replaced by the next openWithKeys.
 */
#include "app/editor_window/editor_keys.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/shots/storyboard.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::EditorHarness;
using test::settingsWith;

// A 30 s reel in six shots of 5 s.
ProjectSettings sixShots(const std::function<void(ProjectSettings&)>& more = {}) {
    // `more` runs after the splits are set, so a case can add cuts or a trim, or even replace the
    // splits.
    return settingsWith([&](ProjectSettings& s) {
        s.splits = {5, 10, 15, 20, 25};
        if (more) more(s);
    });
}

// The number of the shot at a source time; 0 for none.
int shotAt(const EditorModel& model, std::optional<double> time) {
    // A missing time and a time that falls on no shot both give 0. With trimStart 3, for example,
    // a playhead at 1 lies before the first shot and gives 0.
    if (!time) return 0;
    const auto shot = Storyboard::shot(*time, model.shots());
    return shot ? shot->number : 0;
}

// The fixture mixes gtest with EditorHarness, which provides openReady and settle.
class EditorKeysTest : public ::testing::Test, public EditorHarness {
protected:
    // What the keys asked of the window, in order.
    std::vector<std::string> asked;

    // The model opened on `settings`, the keys on an active window.
    std::unique_ptr<EditorModel> openWithKeys(const ProjectSettings& settings) {
        auto model = openReady(settings);
        // Assigning a new host destroys the previous one, together with the EditorKeys given to
        // it, so keys from an earlier case cannot act on a later model.
        host_ = std::make_unique<QWidget>();
        // The callbacks are passed in the order section, library, render; each one only records
        // what it was asked for.
        new EditorKeys(*model,
                       {[this](PanelSection s) { asked.push_back(panelSectionName(s).toStdString()); },
                        [this] { asked.push_back("library"); }, [this] { asked.push_back("render"); }},
                       host_.get());
        host_->resize(200, 100);
        host_->show();
        // The keys are clicked on the host, so the window has to be active before any press can
        // reach EditorKeys.
        EXPECT_TRUE(QTest::qWaitForWindowActive(host_.get()));
        // The caller owns the model and has to close it at the end of its case.
        return model;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(host_.get(), key, modifiers);
    }
    // The host is reset here because it is a member and would otherwise outlive the test.
    void TearDown() override { host_.reset(); }

private:
    std::unique_ptr<QWidget> host_;
};

// Plain arrows step one frame of a 30 fps clock (1/30 s), and Shift steps a whole second. The
// playhead is clamped to the reel: 0 − 1/30 stays at 0, and 29.5 + 1 stops at 30.
TEST_F(EditorKeysTest, ArrowsAndSpaceMoveThePlayhead) {
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        double from;
        double to;
    } cases[] = {
        {"left", Qt::Key_Left, Qt::NoModifier, 15, 15 - 1.0 / 30},
        {"right", Qt::Key_Right, Qt::NoModifier, 15, 15 + 1.0 / 30},
        {"shift left", Qt::Key_Left, Qt::ShiftModifier, 15, 14},
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, 15, 16},
        {"left at the start", Qt::Key_Left, Qt::NoModifier, 0, 0},
        {"shift right near the end", Qt::Key_Right, Qt::ShiftModifier, 29.5, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh model, so a playhead or selection left by one case cannot leak
        // into the next.
        auto model = openWithKeys(sixShots());
        model->seek(c.from);
        press(c.key, c.modifiers);
        EXPECT_NEAR(model->clock().time(), c.to, 1e-9);
        EXPECT_FALSE(model->selectedShotTime()) << "moving the playhead selects nothing";
        model->close();
    }

    auto model = openWithKeys(sixShots());
    press(Qt::Key_Space);
    EXPECT_TRUE(model->clock().isPlaying());
    press(Qt::Key_Space);
    EXPECT_FALSE(model->clock().isPlaying());
    model->close();
}

// The playhead at 12 lies in shot 3 (10–15 s), so Down gives 4 and Up gives 2. A selection on shot
// 5 outranks a playhead in shot 2 and moves on to 6. Both ends hold rather than wrap.
TEST_F(EditorKeysTest, UpAndDownSelectTheNeighbouringShotWithoutWrapping) {
    const struct {
        const char* name;
        std::optional<int> selected;  // shot number selected first
        double playhead;
        Qt::Key key;
        int expected;
    } cases[] = {
        {"down from the playhead's shot", std::nullopt, 12, Qt::Key_Down, 4},
        {"up from the playhead's shot", std::nullopt, 12, Qt::Key_Up, 2},
        {"the selection wins over the playhead", 5, 7, Qt::Key_Down, 6},
        {"up on the first shot stays", 1, 2, Qt::Key_Up, 1},
        {"down on the last shot stays", 6, 27, Qt::Key_Down, 6},
        // Trimmed from 3 s: the playhead before the first shot lies on no shot.
        {"down with no current shot takes the first", std::nullopt, 1, Qt::Key_Down, 1},
        {"up with no current shot takes the first", std::nullopt, 1, Qt::Key_Up, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openWithKeys(sixShots([](ProjectSettings& s) { s.trimStart = 3; }));
        // Shot numbers count from 1, so the index is the number minus 1.
        if (c.selected) model->select(model->shots()[std::size_t(*c.selected - 1)], false);
        model->seek(c.playhead);
        press(c.key);
        EXPECT_EQ(shotAt(*model, model->selectedShotTime()), c.expected);
        // Moving the selection also seeks into the chosen shot.
        EXPECT_EQ(shotAt(*model, model->clock().time()), c.expected) << "the playhead goes into the shot";
        model->close();
    }

    // Without shots the arrows change nothing.
    auto model = openWithKeys(settingsWith([](ProjectSettings& s) { s.trimStart = 30; }));
    ASSERT_TRUE(model->shots().empty());
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down}) {
        press(key);
        EXPECT_FALSE(model->selectedShotTime());
    }
    model->close();
}

// Every case seeks to 12.5, inside shot 3 (index 2). That shot is the target unless a case selects
// another one.
TEST_F(EditorKeysTest, LettersRunTheShotCommandsOnTheTargetShot) {
    // The cut covering 15–20 s makes shot 4 (index 3) a cut shot, so Backspace or Delete with shot
    // 4 selected restores it.
    const auto cut34 = [](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 15, 20}}; };
    const struct {
        const char* name;
        ProjectSettings settings;
        std::optional<int> selected;
        Qt::Key key;
        std::function<void(const EditorModel&)> expect;
    } cases[] = {
        {"z zooms the shot under the playhead", sixShots(), std::nullopt, Qt::Key_Z,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::zoom);
             EXPECT_DOUBLE_EQ(m.shots()[2].scale, 2.0);
         }},
        {"z on a selected shot", sixShots(), 5, Qt::Key_Z,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[4].kind, Shot::Kind::zoom);
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::wide);
         }},
        {"s speeds the shot up", sixShots(), std::nullopt, Qt::Key_S,
         [](const EditorModel& m) { EXPECT_DOUBLE_EQ(m.shots()[2].rate, 2.0); }},
        {"b splits at the playhead", sixShots(), std::nullopt, Qt::Key_B,
         [](const EditorModel& m) {
             // Splitting at 12.5 turns six shots into seven, and the third of them now ends at the
             // split.
             ASSERT_EQ(m.shots().size(), 7u);
             EXPECT_DOUBLE_EQ(m.shots()[2].end, 12.5);
         }},
        {"c cuts the shot under the playhead", sixShots(), std::nullopt, Qt::Key_C,
         [](const EditorModel& m) { EXPECT_EQ(m.shots()[2].kind, Shot::Kind::cut); }},
        {"backspace with nothing selected does nothing", sixShots(), std::nullopt, Qt::Key_Backspace,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::wide);
             // canUndo staying false shows that no edit was recorded, not only that the shot looks
             // the same.
             EXPECT_FALSE(m.canUndo());
         }},
        {"backspace cuts the selected shot", sixShots(), 2, Qt::Key_Backspace,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[1].kind, Shot::Kind::cut);
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::wide);
         }},
        {"backspace on a cut shot restores it", sixShots(cut34), 4, Qt::Key_Backspace,
         [](const EditorModel& m) { EXPECT_EQ(m.shots()[3].kind, Shot::Kind::wide); }},
        {"delete with nothing selected does nothing", sixShots(), std::nullopt, Qt::Key_Delete,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::wide);
             EXPECT_FALSE(m.canUndo());
         }},
        {"delete cuts the selected shot", sixShots(), 2, Qt::Key_Delete,
         [](const EditorModel& m) {
             EXPECT_EQ(m.shots()[1].kind, Shot::Kind::cut);
             EXPECT_EQ(m.shots()[2].kind, Shot::Kind::wide);
         }},
        {"delete on a cut shot restores it", sixShots(cut34), 4, Qt::Key_Delete,
         [](const EditorModel& m) { EXPECT_EQ(m.shots()[3].kind, Shot::Kind::wide); }},
        {"escape clears the selection and leaves the playhead", sixShots(), 5, Qt::Key_Escape,
         [](const EditorModel& m) {
             EXPECT_FALSE(m.selectedShotTime());
             // Escape clears the selection but leaves the clock at the 12.5 the loop sought.
             EXPECT_DOUBLE_EQ(m.clock().time(), 12.5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openWithKeys(c.settings);
        if (c.selected) model->select(model->shots()[std::size_t(*c.selected - 1)], false);
        model->seek(12.5);
        press(c.key);
        // Edits are settled before the expectations read the shots.
        settle();
        c.expect(*model);
        model->close();
    }
}

TEST_F(EditorKeysTest, CtrlZUndoesAndCtrlShiftZRedoes) {
    auto model = openWithKeys(sixShots());
    model->seek(12.5);
    press(Qt::Key_C);
    const ProjectSettings cut = model->settings();
    press(Qt::Key_Z, Qt::ControlModifier);
    // Undo brings the settings back to exactly what sixShots() builds, leaving the redo step
    // behind.
    EXPECT_EQ(model->settings(), sixShots());
    EXPECT_TRUE(model->canRedo());
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model->settings(), cut);
    // The single redo uses up the stack, so there is nothing further to redo.
    EXPECT_FALSE(model->canRedo());
    model->close();
}

TEST_F(EditorKeysTest, CtrlKeysAskTheWindowForSectionsTheLibraryAndRender) {
    auto model = openWithKeys(sixShots());
    // Ctrl+3 appears twice to show that each press asks again, with no dedup. Ctrl+1–4 map to the
    // sections, Ctrl+[ to the library and Ctrl+E to render.
    for (const Qt::Key key : {Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_3, Qt::Key_BracketLeft, Qt::Key_E}) {
        press(key, Qt::ControlModifier);
    }
    EXPECT_EQ(asked, (std::vector<std::string>{"Look", "Pointer", "Camera", "Speed", "Camera", "library", "render"}));
    EXPECT_EQ(model->settings(), sixShots()) << "none of them edits the reel";
    model->close();
}

}  // namespace
}  // namespace lumivid
