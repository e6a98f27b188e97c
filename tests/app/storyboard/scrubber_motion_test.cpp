#include <functional>

#include "app/storyboard/scrubber_transition.h"
#include "scrubber_fixture.h"

namespace lumivid::test {
namespace {

// Shots: wide 0–20 s, zoom 20–30 s, wide 30–60 s; handles on 0, 20, 30 and 60 s.
ProjectSettings oneZoom() {
    return settingsWith([](ProjectSettings& p) { p.zooms = {ZoomSegment{Uuid::random(), 20, 30, 2}}; });
}

double shownHandle(const ScrubberScene& scene, int index) {
    for (const ScrubberScene::Handle& handle : scene.handles) {
        if (handle.index == index) return handle.at;
    }
    ADD_FAILURE() << "no handle " << index;
    return -1;
}

class ScrubberMotionTest : public testing::Test {
protected:
    void SetUp() override { qputenv("LUMIVID_REDUCED_MOTION", "0"); }
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }
};

// An undo, a redo or an edit made with motion slides the handles and the bars from where they
// stood to where they go, instead of jumping there.
TEST_F(ScrubberMotionTest, AfterAnUndoOrAnAnimatedEditTheMarksSlide) {
    struct Case {
        const char* what;
        std::function<void(ScrubberStage&)> setUp;  // what came before, shown at once
        std::function<void(EditorModel&)> change;
        std::function<double(const ScrubberScene&)> watched;
        double from;
        double to;
    };
    const auto edge = [](const ScrubberScene& scene) { return shownHandle(scene, 1); };
    const auto zoomStart = [](const ScrubberScene& scene) { return scene.zooms.at(0).start; };
    const Case cases[] = {
        {"undo of an edge's drag: the handle",
         [](ScrubberStage& s) {
             s.dragHandle(1, {17, 14});
         },
         [](EditorModel& m) { m.undo(); }, edge, 14, 20},
        {"undo of an edge's drag: the zoom's bar",
         [](ScrubberStage& s) {
             s.dragHandle(1, {17, 14});
         },
         [](EditorModel& m) { m.undo(); }, zoomStart, 14, 20},
        {"redo of it",
         [](ScrubberStage& s) {
             s.dragHandle(1, {17, 14});
             s.model->undo();
             s.stage().advance(2000);
         },
         [](EditorModel& m) { m.redo(); }, edge, 20, 14},
        {"the start trimmed at the playhead: the in bracket", [](ScrubberStage& s) { s.model->seek(8); },
         [](EditorModel& m) { m.trimStartHere(); }, [](const ScrubberScene& scene) { return shownHandle(scene, 0); }, 0,
         8},
        {"the start trimmed at the playhead: the shade", [](ScrubberStage& s) { s.model->seek(8); },
         [](EditorModel& m) { m.trimStartHere(); }, [](const ScrubberScene& scene) { return scene.trimStart; }, 0, 8},
    };
    for (const Case& c : cases) {
        ScrubberStage s(oneZoom());
        c.setUp(s);
        EXPECT_FALSE(s.scrubber->isSliding()) << c.what;
        EXPECT_DOUBLE_EQ(c.watched(s.scrubber->shownScene()), c.from) << c.what;
        c.change(*s.model);
        EXPECT_DOUBLE_EQ(c.watched(s.scrubber->shownScene()), c.from) << c.what << ": not moved yet";
        s.stage().advance(64);
        const double midway = c.watched(s.scrubber->shownScene());
        EXPECT_GT(std::abs(midway - c.from), 0.01) << c.what << ": on its way";
        EXPECT_GT(std::abs(c.to - midway), 0.01) << c.what << ": not there yet";
        EXPECT_LT((midway - c.from) * (c.to - c.from), (c.to - c.from) * (c.to - c.from)) << c.what;
        EXPECT_GT((midway - c.from) * (c.to - c.from), 0) << c.what << ": towards its new place";
        s.stage().advance(2000);
        EXPECT_FALSE(s.scrubber->isSliding()) << c.what;
        EXPECT_NEAR(c.watched(s.scrubber->shownScene()), c.to, 1e-9) << c.what;
    }
}

// What changes outside an animated step shows at once: the steps of a drag follow the pointer,
// and a write from automation is simply there. For a user who asked for less motion an undo
// moves nothing across the track: the old place fades as the new one shows.
TEST_F(ScrubberMotionTest, WithoutMotionMarksStandAtOnceWhereTheyGo) {
    struct Case {
        const char* what;
        const char* reduced;
        std::function<void(ScrubberStage&)> setUp;
        std::function<void(ScrubberStage&)> change;
    };
    const auto nothing = [](ScrubberStage&) {};
    const Case cases[] = {
        {"each step of a drag", "0", nothing,
         [](ScrubberStage& s) {
             s.press(s.handleAt(20));
             s.moveTo(s.handleAt(17));
             s.moveTo(s.handleAt(14));
         }},
        {"a write from automation", "0", nothing,
         [](ScrubberStage& s) {
             writeSettings(*s.model, settingsWith([](ProjectSettings& p) {
                 p.zooms = {ZoomSegment{Uuid::random(), 14, 30, 2}};
             }));
         }},
        {"an undo with less motion", "1",
         [](ScrubberStage& s) {
             s.dragHandle(1, {23, 26});
         },
         [](ScrubberStage& s) { s.model->undo(); }},
    };
    for (const Case& c : cases) {
        qputenv("LUMIVID_REDUCED_MOTION", c.reduced);
        ScrubberStage s(oneZoom());
        c.setUp(s);
        const double before = s.scrubber->boundaries().at(1);
        c.change(s);
        const double after = s.scrubber->boundaries().at(1);
        ASSERT_NE(before, after) << c.what;
        s.stage().advance(48);
        // Every handle shown stands where a boundary stood or stands: none between.
        for (const ScrubberScene::Handle& handle : s.scrubber->shownScene().handles) {
            bool inPlace = false;
            for (const double at : {0.0, before, after, 30.0, 60.0})
                inPlace = inPlace || std::abs(handle.at - at) < 1e-9;
            EXPECT_TRUE(inPlace) << c.what << ": a handle at " << handle.at;
        }
        s.release(s.handleAt(after));
    }
}

}  // namespace
}  // namespace lumivid::test
