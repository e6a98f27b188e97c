/*
 * Tests of the storyboard header: its summary line, its Split and Auto shots buttons, and the
 * toast that Auto shots raises. Each case opens a fresh model through the fixture, with the
 * splits, cuts, speeds, zooms or clicks it needs, and builds a header over it with the harness's
 * toaster. It then reads what the header shows, or what a click did to the model's shots, the
 * harness's beep count and the toaster. Table-driven tests name each case with SCOPED_TRACE, so a
 * failure tells which case it was.
 */
#include <QTest>

#include <gtest/gtest.h>

#include "app/storyboard/storyboard_header.h"
#include "app/theme/dark_button.h"
#include "app/theme/numeric_text.h"
#include "storyboard_fixture.h"

namespace lumivid {
namespace {

using test::splitAt;

class StoryboardHeaderTest : public test::StoryboardFixture {};

TEST_F(StoryboardHeaderTest, SummaryCountsShotsAndTellsTheFinishedLength) {
    struct Case {
        const char* name;
        ProjectSettings settings;
        QString expected;
        double duration = 30;
    };
    ProjectSettings cutTen = splitAt({});
    // The cut's two edges split the reel into three shots, and dropping its ten seconds leaves
    // 00:20.00 of the thirty.
    cutTen.cuts.push_back({Uuid::random(), 10, 20});
    ProjectSettings fast = splitAt({});
    // Ten seconds played at 2× take five, so the finished length is 30 − 5 = 25 seconds, again
    // over three shots.
    fast.speeds.push_back({Uuid::random(), 10, 20, 2.0});
    // The last case's recording of 0.005 s yields no shot at all, so both the count and the length
    // read zero.
    const std::vector<Case> cases{
        {"one shot", splitAt({}), QStringLiteral("1 shot \u00B7 00:30.00")},
        {"two shots", splitAt({12}), QStringLiteral("2 shots \u00B7 00:30.00")},
        {"a cut shortens", cutTen, QStringLiteral("3 shots \u00B7 00:20.00")},
        {"a speed-up shortens", fast, QStringLiteral("3 shots \u00B7 00:25.00")},
        {"no shots", splitAt({}), QStringLiteral("0 shots \u00B7 00:00.00"), 0.005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = open(c.settings, c.duration);
        StoryboardHeader header(*model, harness.toaster);
        EXPECT_EQ(header.summary(), c.expected);
    }
}

TEST_F(StoryboardHeaderTest, SummaryFollowsAnEditOnceTheTimelineIsRebuilt) {
    auto model = open(splitAt({12}));
    StoryboardHeader header(*model, harness.toaster);
    auto* figure = header.findChild<NumericText*>();
    ASSERT_NE(figure, nullptr);
    // The figure is at rest before the edit, so any rolling seen afterwards comes from the cut.
    EXPECT_FALSE(figure->isChanging());
    // Cutting the first shot, 0 to 12, takes twelve seconds from thirty, which gives 00:18.00; the
    // cut shot still counts, so there are still two shots.
    model->cutShot(model->shots().front());
    // The summary changes only once the timeline is rebuilt, which settling lets happen.
    harness.settle();
    EXPECT_EQ(header.summary(), QStringLiteral("2 shots \u00B7 00:18.00"));
    // A new finished length rolls into place.
    EXPECT_TRUE(figure->isChanging());
}

TEST_F(StoryboardHeaderTest, SplitAsksTheModelWhichRefusesNearAnEdge) {
    struct Case {
        const char* name;
        double playhead;
        std::size_t shotsAfter;
        int beeps;
    };
    const std::vector<Case> cases{
        {"inside a shot", 12.0, 2, 0},
        {"too near the start", 0.1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = open();
        StoryboardHeader header(*model, harness.toaster);
        model->seek(c.playhead);
        // The button is enabled in both cases, so a refusal comes from the model rather than from
        // a disabled button.
        ASSERT_TRUE(header.splitButton()->isEnabled());
        QTest::mouseClick(header.splitButton(), Qt::LeftButton);
        EXPECT_EQ(model->shots().size(), c.shotsAfter);
        // A refused split leaves the one shot as it was and sounds exactly one beep.
        EXPECT_EQ(harness.beeps, c.beeps);
    }
}

TEST_F(StoryboardHeaderTest, AutoShotsNeedsClicksAndToldHowManyShotsTheyGave) {
    struct Case {
        const char* name;
        std::vector<double> clicks;
        bool enabled;
        QString tip;
    };
    const std::vector<Case> cases{
        {"no clicks", {}, false, QStringLiteral("This video has no recorded clicks")},
        {"one click", {10.0}, true, QStringLiteral("Rebuild the zoom shots from your clicks")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clicks are written into the reel's events file before the model opens; with none,
        // the file is removed, so no earlier case's clicks carry over.
        auto model = open({}, 30, c.clicks);
        StoryboardHeader header(*model, harness.toaster);
        EXPECT_EQ(header.autoShotsButton()->isEnabled(), c.enabled);
        EXPECT_EQ(header.autoShotsButton()->toolTip(), c.tip);
        EXPECT_TRUE(header.splitButton()->isEnabled());
    }
}

TEST_F(StoryboardHeaderTest, AutoShotsRebuildsTheZoomsAndSaysSoInThePlural) {
    ProjectSettings selectedZoom;
    selectedZoom.zooms.push_back({Uuid::random(), 20, 25, 2.0});
    auto model = open(selectedZoom, 30, {10.0});
    // Selecting the last shot, which the rebuild replaces, lets the test see that Auto shots
    // clears the selection.
    model->select(model->shots().back(), true);
    StoryboardHeader header(*model, harness.toaster);
    QTest::mouseClick(header.autoShotsButton(), Qt::LeftButton);
    // One click frames one zoom: wide, zoom, wide.
    ASSERT_EQ(model->shots().size(), 3u);
    EXPECT_EQ(model->shots()[1].kind, Shot::Kind::zoom);
    EXPECT_LT(model->shots()[1].start, 10.0);
    EXPECT_FALSE(model->selectedShotTime().has_value());
    EXPECT_TRUE(model->canUndo());
    ASSERT_TRUE(harness.toaster.current().has_value());
    // The toast keeps the plural "clicks" even for a single click.
    EXPECT_EQ(harness.toaster.current()->text, QStringLiteral("3 shots from 1 clicks"));
    EXPECT_EQ(harness.toaster.current()->symbol, QStringLiteral("wand.and.stars"));
    EXPECT_FALSE(harness.toaster.current()->hasAction());
}

// The toast of Auto shots tells of its step: it leaves when that step is undone, and stays
// while an undo takes back a later step.
TEST_F(StoryboardHeaderTest, TheAutoShotsToastLeavesWhenItsStepIsUndone) {
    const struct {
        const char* name;
        bool editAfter;  // a padding edit after Auto shots, which the undo takes back instead
        bool toastStays;
    } cases[] = {
        {"Auto shots undone", false, false},
        {"a later edit undone", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings zoomed;
        zoomed.zooms.push_back({Uuid::random(), 20, 25, 2.0});
        auto model = open(zoomed, 30, {10.0});
        StoryboardHeader header(*model, harness.toaster);
        QTest::mouseClick(header.autoShotsButton(), Qt::LeftButton);
        ASSERT_TRUE(harness.toaster.current().has_value());
        ASSERT_TRUE(model->canUndo());
        // The padding edit becomes the newest step, so the undo takes it back and leaves Auto
        // shots in place.
        if (c.editAfter) model->edit([](ProjectSettings& s) { s.padding = 0.2; });
        model->undo();
        EXPECT_EQ(harness.toaster.current().has_value(), c.toastStays);
        // The toaster belongs to the harness and outlives each model, so it is emptied before the
        // next case.
        harness.toaster.dismiss();
    }
}

}  // namespace
}  // namespace lumivid
