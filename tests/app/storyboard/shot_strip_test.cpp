/*
 * Tests ShotStrip's scrolling and card lifecycle on a 60 s reel split into thirty two-second
 * shots, shown in an 800-wide strip. Glides are driven by the fixture's clock. A selection brings
 * its card into view by the smallest move, entering a new shot during playback centres its card,
 * and reduced motion, set through an environment variable, jumps instead of gliding. Edits keep
 * the cards whose shot survives, fade new cards in, and fade leaving cards out before they are
 * deleted. TailSlate tests check the finished length and when a saving beyond 0.05 s is shown.
 */
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/tail_slate.h"
#include "app/theme/numeric_text.h"
#include "core/model/time_format.h"
#include "storyboard_fixture.h"

namespace lumivid {
namespace {

// Thirty shots of two seconds each: far wider than the strip.
ProjectSettings everyTwoSeconds() {
    std::vector<double> splits;
    // Splits at 2, 4, …, 58, which gives 30 shots of 2 s each over 60 s.
    for (int i = 1; i < 30; ++i) splits.push_back(2.0 * i);
    return test::splitAt(splits);
}

class ShotStripTest : public test::StoryboardFixture {
protected:
    void SetUp() override {
        model = open(everyTwoSeconds(), 60);
        strip = std::make_unique<ShotStrip>(*model, model->clock());
        strip->resize(800, strip->sizeHint().height());
        strip->show();
        QApplication::processEvents();
    }

    // Clears the reduced-motion variable so it cannot leak from LessMotionJumpsInsteadOfGliding
    // into later tests.
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }

    // Takes a 1-based shot number, matching the shot numbers shown on the cards.
    ShotCard* card(int number) const { return strip->cards().at(std::size_t(number - 1)); }
    int viewWidth() const { return strip->viewport()->width(); }
    // Advances the fixture clock by 500 ms, which the tests rely on to let any glide reach its
    // target.
    void finishScrolling() { harness.clock.advance(500); }
    void scrollBy(int pixels) { strip->horizontalScrollBar()->setValue(strip->scrollPosition() + pixels); }

    std::unique_ptr<EditorModel> model;
    std::unique_ptr<ShotStrip> strip;
};

TEST_F(ShotStripTest, AnEdgeDragMovesTheCardsOnBothSidesWithoutMakingThemAgain) {
    ShotCard* before = card(3);
    ShotCard* after = card(4);
    model->select(card(4)->shot(), false);
    model->beginGesture(QStringLiteral("Move Edge"));
    double edge = card(3)->shot().end;
    // Each moveEdge returns the edge's new place, which feeds the next step. Five steps of 0.1
    // move the edge between shots 3 and 4 from 6 to 6.5.
    for (int step = 0; step < 5; ++step) edge = model->moveEdge(edge, edge + 0.1);
    model->commit();
    QApplication::processEvents();
    EXPECT_EQ(card(3), before);
    EXPECT_EQ(card(4), after);
    EXPECT_NEAR(card(4)->shot().start, 6.5, 1e-9);
    // The selection stayed with its shot, whose start moved.
    ASSERT_TRUE(model->selectedShotTime());
    // The selected time is the shot's midpoint, (6.5 + 8) / 2 = 7.25.
    EXPECT_NEAR(*model->selectedShotTime(), (6.5 + 8.0) / 2, 1e-9);
}

TEST_F(ShotStripTest, SelectionBringsItsCardIntoViewWithTheLeastMovement) {
    struct Case {
        const char* name;
        int startAt;  // scroll position before
        int select;   // shot number
        // Where the view ends: the card's left edge at the view's left, its right edge at the
        // view's right, or no move.
        enum { left, right, still } edge;
    };
    const std::vector<Case> cases{
        {"card past the right edge", 0, 20, Case::right},
        {"card before the left edge", 3000, 3, Case::left},
        {"card in view", 0, 2, Case::still},
        {"card half out on the right", 0, 5, Case::right},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the selection first so each case starts from a fresh select.
        model->select(std::nullopt, false);
        strip->horizontalScrollBar()->setValue(c.startAt);
        const int before = strip->scrollPosition();
        model->select(card(c.select)->shot(), true);
        const QRect frame = strip->cardFrame(card(c.select));
        if (c.edge == Case::still) {
            EXPECT_FALSE(strip->scrollTarget().has_value());
        } else {
            // It glides there rather than jumping.
            EXPECT_TRUE(strip->scrollTarget().has_value());
            EXPECT_EQ(strip->scrollPosition(), before);
        }
        finishScrolling();
        // Left alignment puts the card's left at the view's left. Right alignment uses
        // frame.right() + 1, since QRect's right is inclusive, to put the card's far edge at the
        // view's right.
        const int expected = c.edge == Case::left    ? frame.left()
                             : c.edge == Case::right ? frame.right() + 1 - viewWidth()
                                                     : before;
        EXPECT_EQ(strip->scrollPosition(), expected);
    }
}

TEST_F(ShotStripTest, ClearingTheSelectionLeavesTheStripAlone) {
    model->select(card(20)->shot(), true);
    finishScrolling();
    // Scrolls away by hand so the test can check that clearing the selection does not scroll back.
    scrollBy(-1500);
    const int position = strip->scrollPosition();
    model->select(std::nullopt, false);
    finishScrolling();
    EXPECT_EQ(strip->scrollPosition(), position);
}

TEST_F(ShotStripTest, PlaybackCentresTheShotItEntersButScrubbingDoesNotScroll) {
    // Paused: the playhead's line moves from card to card, the strip stays.
    model->seek(card(15)->shot().start + 0.5);
    finishScrolling();
    EXPECT_EQ(strip->scrollPosition(), 0);
    EXPECT_TRUE(card(15)->progress().has_value());
    EXPECT_NEAR(*card(15)->progress(), 0.25, 1e-9);
    EXPECT_FALSE(card(1)->progress().has_value());

    // Playing: entering the next shot centres its card.
    model->togglePlay();
    ASSERT_TRUE(model->clock().isPlaying());
    model->seek(card(16)->shot().start + 0.1);
    finishScrolling();
    const QRect frame = strip->cardFrame(card(16));
    // Centring puts the card frame's centre at half the view width.
    EXPECT_EQ(strip->scrollPosition(), frame.center().x() - viewWidth() / 2);
    EXPECT_FALSE(card(15)->progress().has_value());
    ASSERT_TRUE(card(16)->progress().has_value());

    // Moving inside the same shot while playing leaves the strip where the user put it.
    scrollBy(-300);
    const int position = strip->scrollPosition();
    model->seek(card(16)->shot().start + 1.0);
    finishScrolling();
    EXPECT_EQ(strip->scrollPosition(), position);
}

TEST_F(ShotStripTest, LessMotionJumpsInsteadOfGliding) {
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    model->select(card(20)->shot(), true);
    EXPECT_FALSE(strip->scrollTarget().has_value());
    EXPECT_EQ(strip->scrollPosition(), strip->cardFrame(card(20)).right() + 1 - viewWidth());
}

TEST_F(ShotStripTest, TheWheelTurnsTheStripSideways) {
    // One notch down, with angleDelta y = -120 and no horizontal part, must still move the strip
    // sideways.
    QWheelEvent down(QPointF(100, 50), strip->mapToGlobal(QPointF(100, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip->viewport(), &down);
    EXPECT_GT(strip->scrollPosition(), 0);
}

TEST_F(ShotStripTest, PlayheadAtTheVeryEndMarksTheLastShotsEnd) {
    model->seek(60);
    ASSERT_TRUE(card(30)->progress().has_value());
    EXPECT_DOUBLE_EQ(*card(30)->progress(), 1.0);
}

TEST_F(ShotStripTest, AReelWithoutShotsShowsOnlyTheSlate) {
    // The fixture's strip is dropped before its model is replaced, because it refers to that
    // model.
    strip.reset();
    model = open({}, 0.005);
    ShotStrip empty(*model, model->clock());
    EXPECT_TRUE(empty.cards().empty());
    EXPECT_TRUE(empty.tailSlate()->isVisibleTo(&empty));
    EXPECT_EQ(empty.tailSlate()->lengthText(), QStringLiteral("00:00.00"));
}

TEST_F(ShotStripTest, CardsKeepTheirShotAcrossEditsAndNewOnesGrowIn) {
    ShotCard* first = card(1);
    ShotCard* fifth = card(5);
    model->seek(fifth->shot().start + 1.0);
    // Splitting shot 5 (8–10 s) at 9 s gives 31 shots, and shot 6 is the new second half.
    model->splitAtPlayhead();
    ASSERT_EQ(strip->cards().size(), 31u);
    // The shots whose start stayed keep their cards; the split's second half comes in new.
    EXPECT_EQ(card(1), first);
    EXPECT_EQ(card(5), fifth);
    ShotCard* added = card(6);
    // The new card's graphics effect marks its grow-in, and it is gone once 1500 ms have passed.
    EXPECT_NE(added->graphicsEffect(), nullptr);
    // The cards after it glide one place on.
    EXPECT_NE(card(7)->pos(), strip->cardFrame(card(7)).topLeft());
    harness.clock.advance(1500);
    EXPECT_EQ(added->graphicsEffect(), nullptr);
    EXPECT_EQ(card(7)->pos(), strip->cardFrame(card(7)).topLeft());

    // Joined, the second half fades out and goes.
    QPointer<ShotCard> leaving = added;
    model->joinWithNext(card(5)->shot());
    ASSERT_EQ(strip->cards().size(), 30u);
    ASSERT_TRUE(leaving);
    EXPECT_TRUE(leaving->isLeaving());
    harness.clock.advance(1500);
    // The leaving card's deletion arrives as a posted DeferredDelete. Flushing those events lets
    // the QPointer see it go null.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull());
}

class TailSlateTest : public test::StoryboardFixture {};

TEST_F(TailSlateTest, TellsTheFinishedLengthAndWhatWasSavedBeyondATwentiethOfASecond) {
    struct Case {
        double total;
        double recorded;
        QString length;
        std::optional<QString> saved;
    };
    const auto saved = [](double s) { return QStringLiteral("\u2212") + QString::fromStdString(shortDuration(s)); };
    // Only savings over 0.05 s show. 29.96 of 30 saves 0.04 and shows nothing, while 29.94 saves
    // 0.06 and shows "−" with a short duration. Running over, as in 31 of 30, shows nothing.
    const std::vector<Case> cases{
        {30, 30, QStringLiteral("00:30.00"), std::nullopt}, {29.96, 30, QStringLiteral("00:29.96"), std::nullopt},
        {31, 30, QStringLiteral("00:31.00"), std::nullopt}, {29.94, 30, QStringLiteral("00:29.94"), saved(0.06)},
        {0, 30, QStringLiteral("00:00.00"), saved(30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " of " << c.recorded);
        TailSlate slate;
        slate.setLengths(c.total, c.recorded);
        EXPECT_EQ(slate.lengthText(), c.length);
        EXPECT_EQ(slate.savedText(), c.saved);
    }
}

TEST_F(TailSlateTest, ShowsTheFirstLengthAtOnceAndRollsToLaterOnes) {
    auto model = open(test::splitAt({10}));
    ShotStrip strip(*model, model->clock());
    TailSlate* slate = strip.tailSlate();
    auto* figure = slate->findChild<NumericText*>();
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(slate->lengthText(), QStringLiteral("00:30.00"));
    // The first length appears without rolling. Only later changes animate.
    EXPECT_FALSE(figure->isChanging());
    // Cutting the first shot (0–10) takes the finished length from 30 to 20 s, and a saving now
    // shows.
    model->cutShot(model->shots().front());
    harness.settle();
    EXPECT_EQ(slate->lengthText(), QStringLiteral("00:20.00"));
    EXPECT_TRUE(figure->isChanging());
    EXPECT_TRUE(slate->savedText().has_value());
}

}  // namespace
}  // namespace lumivid
