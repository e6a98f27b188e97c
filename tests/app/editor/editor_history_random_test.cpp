#include <gtest/gtest.h>

#include <random>

#include "app/editor/reel_edit.h"
#include "core/looks/look.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_invariants.h"

// Long random runs of the reel's commands, gestures, undos and redos, with the history's rules
// checked after every step: the edits keep the reel whole, the history keeps to its length, an
// undo and a redo give back exactly what was there, and what was written outside the history
// stays whatever the history does.

namespace lumivid {
namespace {

constexpr double kReelSeconds = 30;

class RandomEditor {
public:
    explicit RandomEditor(std::uint32_t seed) : random_(seed), edit_(ProjectSettings{}, kReelSeconds) {}

    void step() {
        switch (pick(16)) {
            case 0: edit_.setZoom(uniform(1.0, 4.0), shot()); break;
            case 1: edit_.setSpeed(std::array{0.5, 1.0, 2.0, 4.0}[pick(4)], shot()); break;
            case 2: edit_.cycleSpeed(shot()); break;
            case 3: edit_.cut(shot()); break;
            case 4: edit_.joinWithNext(shot()); break;
            case 5: edit_.split(uniform(0, kReelSeconds)); break;
            case 6: edit_.applyLook(Look::all()[pick(Look::all().size())]); break;
            case 7: pick(2) == 0 ? edit_.trimStartHere(uniform(0, kReelSeconds)) : edit_.trimEndHere(uniform(0, kReelSeconds)); break;
            case 8: edit_.clearTrim(); break;
            case 9: edit_.nudgeBoundary(boundary(), pick(2) == 0 ? -0.1 : 0.1); break;
            case 10: gesture(); break;
            case 11:
            case 12: edit_.undo(); break;
            case 13: edit_.redo(); break;
            case 14: writeOutside(); break;
            case 15: edit_.setAspect(pick(2) == 0 ? AspectRatio::square : AspectRatio::wide); break;
        }
    }

    // A drag with an undo or a redo now and then in the middle, ended one way or another.
    void gesture() {
        edit_.beginGesture(QStringLiteral("Drag"));
        const bool edge = pick(2) == 0;
        double at = boundary();
        const Shot zoomed = shot();
        for (int moves = 1 + int(pick(6)); moves > 0; --moves) {
            if (edge) {
                at = edit_.moveEdge(at, at + uniform(-2, 2));
            } else {
                edit_.slideZoom(uniform(1.1, 3.0), zoomed);
            }
            if (pick(8) == 0) pick(2) == 0 ? edit_.undo() : edit_.redo();
        }
        switch (pick(3)) {
            case 0: edit_.commit(); break;
            case 1: edit_.cancel(); break;
            default: break;  // left open: the next command ends it
        }
    }

    void writeOutside() {
        const bool follow = pick(2) == 0;
        const double smoothing = uniform(0, 1);
        edit_.writeWithoutStep([&](ProjectSettings& s) {
            s.followCursor = follow;
            s.cursorSmoothing = smoothing;
        });
        outside_ = {follow, smoothing};
    }

    void check() {
        const ProjectSettings& now = edit_.settings();
        if (const auto broken = Storyboard::checkInvariants(now, kReelSeconds)) FAIL() << *broken;
        ASSERT_LE(edit_.undoDepth(), ReelEdit::kHistoryLimit);
        // Fields no step touches stay what was last written outside the history.
        ASSERT_EQ(now.followCursor, outside_.follow);
        ASSERT_EQ(now.cursorSmoothing, outside_.smoothing);
        if (edit_.gestureOpen()) return;
        const ProjectSettings before = now;
        const int depth = edit_.undoDepth();
        if (edit_.canUndo()) {
            edit_.undo();
            edit_.redo();
            ASSERT_EQ(edit_.settings(), before);
            ASSERT_EQ(edit_.undoDepth(), depth);
        }
        if (edit_.canRedo()) {
            edit_.redo();
            edit_.undo();
            ASSERT_EQ(edit_.settings(), before);
            ASSERT_EQ(edit_.undoDepth(), depth);
        }
    }

private:
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    Shot shot() {
        const std::vector<Shot>& shots = edit_.shots();
        return shots.empty() ? Shot{} : shots[pick(shots.size())];
    }

    double boundary() {
        const std::vector<double> edges = Storyboard::boundaries(edit_.shots());
        return edges.empty() ? 0.0 : edges[pick(edges.size())];
    }

    std::mt19937 random_;
    ReelEdit edit_;
    struct {
        bool follow = ProjectSettings{}.followCursor;
        double smoothing = ProjectSettings{}.cursorSmoothing;
    } outside_;
};

TEST(EditorHistoryRandom, TenThousandStepsKeepTheReelWholeAndTheHistoryTrue) {
    for (const std::uint32_t seed : {1u, 7u, 2024u, 90210u}) {
        SCOPED_TRACE(seed);
        RandomEditor editor(seed);
        for (int i = 0; i < 2500; ++i) {
            editor.step();
            editor.check();
            if (::testing::Test::HasFatalFailure()) {
                ADD_FAILURE() << "at step " << i;
                return;
            }
        }
    }
}

}  // namespace
}  // namespace lumivid
