/*
 * Tests dragging the scrubber's handles by sending real mouse presses, moves and releases through
 * the `ScrubberStage` fixture, then reading back the model's settings, its undo stack, its clock
 * and the scrubber's boundary list. The cases check four things: that a drag of any length is a
 * single undo step, that trims stay within the 60 s reel, that the handle being dragged keeps its
 * identity while boundaries appear around it, and that a shot edge keeps a minimum distance from
 * its neighbours.
 */
#include "scrubber_fixture.h"

#include "core/shots/storyboard.h"

namespace lumivid::test {
namespace {

// Boundaries here are 0, 20, 30 and 60 s, so handle 1 is the shot edge at 20 s and handle 3 is the
// out bracket at 60 s.
ProjectSettings zoomFrom20To30() {
    return settingsWith([](ProjectSettings& p) { p.zooms = {ZoomSegment{Uuid::random(), 20, 30, 2}}; });
}

TEST(ScrubberDragTest, AHandleDragIsOneUndoStep) {
    struct Case {
        const char* what;
        int handle;
        std::initializer_list<double> stops;
    };
    const Case cases[] = {
        {"in bracket", 0, {3, 6, 9, 12}},
        {"out bracket", 3, {55, 50, 45}},
        {"shot edge", 1, {22, 25, 18}},
    };
    // Each case builds a fresh stage so that the undo stack starts empty and `canUndo` can show
    // that the drag left exactly one entry.
    for (const Case& c : cases) {
        ScrubberStage s(zoomFrom20To30());
        const ProjectSettings before = s.model->settings();
        s.dragHandle(c.handle, c.stops);
        EXPECT_NE(s.model->settings(), before) << c.what;
        EXPECT_EQ(s.scrubber->draggedHandle(), std::nullopt) << c.what << ": the drag is over";
        s.model->undo();
        EXPECT_EQ(s.model->settings(), before) << c.what;
        EXPECT_FALSE(s.model->canUndo()) << c.what << ": one step for the whole drag";
    }
}

// Cases: the in bracket dragged below zero clamps to 0. The out bracket dragged past 60 s, or to
// within a hundredth of it, clears `trimEnd` entirely. The in bracket dragged onto the out bracket
// at 50 stops at 49.7, which is 0.3 s short.
TEST(ScrubberDragTest, TrimsStayWithinTheRecordingWhileDragging) {
    struct Case {
        const char* what;
        int handle;
        std::initializer_list<double> stops;
        double trimStart;
        std::optional<double> trimEnd;
    };
    const auto trimmed = settingsWith([](ProjectSettings& p) {
        p.trimStart = 10;
        p.trimEnd = 50;
    });
    const Case cases[] = {
        {"in bracket past the left end", 0, {4, -3, -20}, 0, 50},
        {"out bracket past the right end", 1, {58, 64, 90}, 10, std::nullopt},
        {"out bracket to within a hundredth of the end", 1, {59.996}, 10, std::nullopt},
        {"in bracket onto the out bracket", 0, {45, 70}, 49.7, 50},
    };
    for (const Case& c : cases) {
        ScrubberStage s(trimmed);
        // Any nonzero `handle` in a case stands for the last boundary, which is the out bracket.
        const int handle = c.handle == 0 ? 0 : int(s.scrubber->boundaries().size()) - 1;
        const QPoint start = s.handleAt(s.scrubber->boundaries().at(std::size_t(handle)));
        s.press(start);
        for (const double t : c.stops) {
            s.moveTo(QPoint(int(std::lround(s.scrubber->xOf(t))), 30));
            const ProjectSettings& now = s.model->settings();
            EXPECT_GE(now.trimStart, 0) << c.what << " at " << t;
            // A missing `trimEnd` means the reel plays to its end, so it is checked as 60.
            EXPECT_LE(now.trimEnd.value_or(60), 60) << c.what << " at " << t;
            EXPECT_GE(s.model->clock().time(), 0) << c.what;
            EXPECT_LE(s.model->clock().time(), 60) << c.what;
        }
        // The release lands at x 0, away from the last stop, yet the expected trims are those of
        // the last move: letting go does not move the handle.
        s.release(QPoint(0, 30));
        // A tolerance of 0.051 s covers rounding the target to a whole point, since at 10 points a
        // second half a point is 0.05 s.
        EXPECT_NEAR(s.model->settings().trimStart, c.trimStart, 0.051) << c.what;
        ASSERT_EQ(s.model->settings().trimEnd.has_value(), c.trimEnd.has_value()) << c.what;
        if (c.trimEnd) {
            EXPECT_NEAR(*s.model->settings().trimEnd, *c.trimEnd, 0.051) << c.what;
        }
    }
}

// The handle being dragged is the same handle from the first step to the last, even as its
// boundary moves away from where it began and the boundary list grows under it.
TEST(ScrubberDragTest, TheDraggedHandleStaysTheOneBeingDragged) {
    struct Case {
        const char* what;
        ProjectSettings settings;
        int handle;  // -1: the last
        double to;
        std::size_t boundariesAfter;
        int draggedAfter;  // -1: the last
    };
    // The zoom cases grow the list from 2 to 4 boundaries. Dragging to 55 gives 0, 45, 50, 55 with
    // the dragged handle last. Dragging to 2 gives 2, 5, 10, 60 with the dragged handle first.
    const Case cases[] = {
        {"a shot edge moved well away from where it began", zoomFrom20To30(), 1, 26, 4, 1},
        {"the out bracket uncovering a zoom in the trimmed end: two new edges before it",
         settingsWith([](ProjectSettings& p) {
             p.trimEnd = 40;
             p.zooms = {ZoomSegment{Uuid::random(), 45, 50, 2}};
         }),
         -1, 55, 4, -1},
        {"the in bracket uncovering a zoom in the trimmed start: the in point stays first",
         settingsWith([](ProjectSettings& p) {
             p.trimStart = 20;
             p.zooms = {ZoomSegment{Uuid::random(), 5, 10, 2}};
         }),
         0, 2, 4, 0},
    };
    for (const Case& c : cases) {
        ScrubberStage s(c.settings);
        const int handle = c.handle < 0 ? int(s.scrubber->boundaries().size()) - 1 : c.handle;
        const QPoint start = s.handleAt(s.scrubber->boundaries().at(std::size_t(handle)));
        s.press(start);
        // A 2-point nudge comes first, so the long jump to `c.to` arrives as a separate step of
        // the same drag.
        s.moveTo(start + QPoint(2, 0));
        s.moveTo(s.handleAt(c.to));
        // The hand clock runs 200 ms so that handle lights settle on exactly 1.0 or 0.0 before
        // they are compared.
        s.stage().advance(200);

        const std::vector<double>& now = s.scrubber->boundaries();
        ASSERT_EQ(now.size(), c.boundariesAfter) << c.what;
        const int dragged = c.draggedAfter < 0 ? int(now.size()) - 1 : c.draggedAfter;
        EXPECT_EQ(s.scrubber->draggedHandle(), dragged) << c.what;
        EXPECT_NEAR(now.at(std::size_t(dragged)), c.to, 0.051) << c.what;
        EXPECT_NEAR(s.scrubber->handleRect(dragged).center().x(), s.scrubber->xOf(c.to), 0.6) << c.what;
        for (int i = 0; i < int(now.size()); ++i) {
            EXPECT_DOUBLE_EQ(s.scrubber->handleLight(i), i == dragged ? 1.0 : 0.0) << c.what << ", handle " << i;
        }
        // The next step goes on with the same boundary.
        s.moveTo(s.handleAt(c.to + 1));
        EXPECT_NEAR(s.scrubber->boundaries().at(std::size_t(dragged)), c.to + 1, 0.051) << c.what;
        s.release(s.handleAt(c.to + 1));
    }
}

// The shortest shot here is 0.3 s. An edge dragged toward 0.1 stops at 0.3, and one dragged toward
// 45 stops at 29.7. Neighbours at 20 and 20.5 are only 0.5 s apart, less than the 0.6 s needed, so
// the edge between them cannot move.
TEST(ScrubberDragTest, AShotEdgeStopsShortOfItsNeighbours) {
    struct Case {
        const char* what;
        ProjectSettings settings;
        int handle;
        std::initializer_list<double> stops;
        std::vector<double> boundaries;
    };
    const Case cases[] = {
        {"toward the left neighbour", zoomFrom20To30(), 1, {20.5, 0.1}, {0, 0.3, 30, 60}},
        {"toward the right neighbour", zoomFrom20To30(), 1, {20.5, 45}, {0, 29.7, 30, 60}},
        {"between neighbours less than two shortest shots apart: it cannot move",
         settingsWith([](ProjectSettings& p) {
             p.zooms = {ZoomSegment{Uuid::random(), 20, 20.25, 2}, ZoomSegment{Uuid::random(), 20.25, 20.5, 3}};
         }),
         2,
         {20.1, 20.4},
         {0, 20, 20.25, 20.5, 60}},
    };
    for (const Case& c : cases) {
        ScrubberStage s(c.settings);
        const ProjectSettings before = s.model->settings();
        s.dragHandle(c.handle, c.stops);
        const std::vector<double>& got = s.scrubber->boundaries();
        ASSERT_EQ(got.size(), c.boundaries.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.boundaries[i], 1e-9) << c.what << " " << i;
        EXPECT_NEAR(s.model->clock().time(), c.boundaries[std::size_t(c.handle)], 1e-9)
            << c.what << ": the playhead follows the edge";
        // Only the refused case has five boundaries, so only that case must leave the settings
        // untouched.
        if (c.boundaries.size() == 5) {
            EXPECT_EQ(s.model->settings(), before) << c.what << ": refused, nothing written";
        }
    }
}

}  // namespace
}  // namespace lumivid::test
