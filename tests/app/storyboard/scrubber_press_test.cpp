/*
 * Drives a Scrubber through ScrubberStage with synthetic presses, moves and releases, and checks
 * how the playback clock answers. A press on the track seeks to the time under the pointer and
 * pauses a playing reel, and later drags keep seeking. Drags past either end of the axis hold the
 * playhead at 0 or 60 s. A press on a handle leaves the playhead and playback alone, and records
 * an undo step only when it becomes a drag. Each handle shows its own tip and a sideways-resize
 * cursor when hovered.
 */
#include "scrubber_fixture.h"

namespace lumivid::test {
namespace {

TEST(ScrubberPressTest, APressSeeksToItsTimeAndPausesOnce) {
    ScrubberStage s;
    // At 10 points per second the 60 s recording spans 600 points after kSideInset, so 15 s lands
    // 150 points in, as the next assertion checks.
    ASSERT_DOUBLE_EQ(s.scrubber->pointsPerSecond(), 10);
    s.model->togglePlay();
    ASSERT_TRUE(s.model->clock().isPlaying());
    int toggles = 0;
    // Counts every change of the playing state from here on. The first press should cause exactly
    // one change, the pause.
    QObject::connect(&s.model->clock(), &PlaybackClock::isPlayingChanged, [&toggles] { ++toggles; });

    const QPoint quarter = s.trackAt(15.0);
    ASSERT_EQ(quarter.x(), Scrubber::kSideInset + 150) << "a quarter of the axis";
    s.press(quarter);
    EXPECT_DOUBLE_EQ(s.model->clock().time(), 15.0);
    EXPECT_FALSE(s.model->clock().isPlaying());
    s.moveTo(s.trackAt(20.0));
    s.release(s.trackAt(20.0));
    EXPECT_DOUBLE_EQ(s.model->clock().time(), 20.0);

    // This second press comes on a reel that is already paused. It must seek without toggling
    // play, so the count stays at 1.
    s.press(s.trackAt(30.0));
    s.release(s.trackAt(30.0));
    EXPECT_DOUBLE_EQ(s.model->clock().time(), 30.0);
    EXPECT_FALSE(s.model->clock().isPlaying()) << "a press on a paused reel does not start it";
    EXPECT_EQ(toggles, 1);
}

TEST(ScrubberPressTest, ScrubbingPastEitherEndHoldsThePlayheadToTheRecording) {
    struct Case {
        const char* what;
        int x;
        double time;
    };
    ScrubberStage s;
    const Case cases[] = {
        {"left of the axis, in the side room", 2, 0.0},
        {"beyond the widget on the left", -80, 0.0},
        {"right of the axis", Scrubber::kSideInset + 600 + 10, 60.0},
        {"beyond the widget on the right", Scrubber::kSideInset + 600 + 200, 60.0},
    };
    // The press opens one scrub that every later move continues. Each case therefore tests
    // clamping during a drag, not a fresh press.
    s.press(s.trackAt(30));
    for (const Case& c : cases) {
        // The left-hand cases clamp to the start at 0 s, and both right-hand cases clamp to the
        // end at 60 s.
        s.moveTo(QPoint(c.x, 22));
        EXPECT_DOUBLE_EQ(s.model->clock().time(), c.time) << c.what;
    }
    s.release(QPoint(0, 22));
}

// A press on a handle is the handle's: the playhead stays and a playing reel plays on, whether
// the press becomes a drag or not.
TEST(ScrubberPressTest, APressOnAHandleDoesNotScrub) {
    // One zoom from 20 to 30 s gives four handles: the in point at 0, shot edges at 20 and 30, and
    // the out point at 60.
    ScrubberStage s(settingsWith([](ProjectSettings& p) { p.zooms = {ZoomSegment{Uuid::random(), 20, 30, 2}}; }));
    ASSERT_EQ(s.scrubber->boundaries(), (std::vector<double>{0, 20, 30, 60}));
    struct Case {
        const char* what;
        int handle;
        double moveTo;  // none when NaN: a press and a release in place
    };
    const Case cases[] = {
        {"in bracket, pressed and let go", 0, NAN},
        {"shot edge, pressed and let go", 1, NAN},
        {"shot edge, pressed off its centre", 2, NAN},
        {"shot edge dragged", 1, 24},
    };
    for (const Case& c : cases) {
        // Each case is reset to a playing reel at 45 s, so no case inherits the previous one's
        // playhead or pause.
        s.model->seek(45);
        if (!s.model->clock().isPlaying()) s.model->togglePlay();
        const double at = s.scrubber->boundaries().at(std::size_t(c.handle));
        // Handle 2, the edge at 30, is pressed 4 points right of its centre. The off-centre press
        // must still land on the handle.
        const QPoint press = s.handleAt(at) + QPoint(c.handle == 2 ? 4 : 0, 0);
        s.press(press);
        EXPECT_DOUBLE_EQ(s.model->clock().time(), 45) << c.what;
        if (!std::isnan(c.moveTo)) s.moveTo(s.handleAt(c.moveTo));
        s.release(std::isnan(c.moveTo) ? press : s.handleAt(c.moveTo));
        EXPECT_TRUE(s.model->clock().isPlaying()) << c.what;
        // The drag case moves the edge from 20 to 24 s and the playhead follows it to 24. A press
        // in place leaves the playhead at 45.
        EXPECT_DOUBLE_EQ(s.model->clock().time(), std::isnan(c.moveTo) ? 45 : c.moveTo)
            << c.what << ": a drag takes the playhead along with the edge";
        EXPECT_EQ(s.model->canUndo(), !std::isnan(c.moveTo)) << c.what << ": a press in place records no step";
        // Undoes the dragged edge so the next case starts from boundaries {0, 20, 30, 60} again.
        s.model->undo();
    }
}

TEST(ScrubberPressTest, EachHandleTellsWhatDraggingItDoes) {
    // A trimStart of 5 moves the in point from 0 to 5 s, so the first handle's tip is checked at
    // 5.
    ScrubberStage s(settingsWith([](ProjectSettings& p) {
        p.zooms = {ZoomSegment{Uuid::random(), 20, 30, 2}};
        p.trimStart = 5;
    }));
    ASSERT_EQ(s.scrubber->boundaries(), (std::vector<double>{5, 20, 30, 60}));
    struct Case {
        double at;
        QString tip;
    };
    const Case cases[] = {
        {5, QStringLiteral("In point — drag to trim the start")},
        {20, QStringLiteral("Shot edge — drag to move it")},
        {30, QStringLiteral("Shot edge — drag to move it")},
        {60, QStringLiteral("Out point — drag to trim the end")},
        {40, QString()},  // the track between handles tells nothing
    };
    for (const Case& c : cases) {
        const QString shown = s.tipAt(s.handleAt(c.at));
        if (c.tip.isEmpty()) {
            // Qt lets a tip linger a moment before it goes.
            EXPECT_TRUE(QTest::qWaitFor([] { return TipPlacement::shownTip() == nullptr; }, 5000)) << c.at;
        } else {
            EXPECT_EQ(shown, c.tip) << c.at;
        }
    }
    // The edge at 20 is index 1 in boundaries, which is what hoveredHandle reports. Hovering it
    // shows the sideways-resize cursor.
    s.moveTo(s.handleAt(20));
    EXPECT_EQ(s.scrubber->hoveredHandle(), 1);
    EXPECT_EQ(s.scrubber->cursor().shape(), Qt::SizeHorCursor);
    // A point 10 below the track at 40 s touches no handle, so the cursor must change away from
    // sideways-resize.
    s.moveTo(s.trackAt(40) + QPoint(0, 10));
    EXPECT_NE(s.scrubber->cursor().shape(), Qt::SizeHorCursor);
}

}  // namespace
}  // namespace lumivid::test
