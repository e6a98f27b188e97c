#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/shots/storyboard.h"
#include "editor_harness.h"

namespace lumivid {
namespace {

using test::crowdedReel;
using test::EditorHarness;
using test::kCrowdedShotSeconds;
using test::kCrowdedSplits;

class EditorCrowdedReel : public ::testing::Test, public EditorHarness {};

// The finished length of crowdedReel(): 14,000 plain shots of 80 ms, 4,000 at 2× (the sped-up
// shots that are not also cut), the 2,000 cut ones nothing, and the last 200 s whole.
constexpr double kCrowdedFinished = 14000 * 0.08 + 4000 * 0.04 + 200;
constexpr std::size_t kCrowdedShots = kCrowdedSplits + 1;

// How many shots of `after` do not have the key of the shot at the same place in `before`,
// from `from` on, with `shift` places between them (a shot more or fewer before).
std::size_t keysMoved(const std::vector<Shot>& before, const std::vector<Shot>& after, std::size_t from,
                      std::ptrdiff_t shift = 0) {
    std::size_t moved = 0;
    for (std::size_t i = from; i < before.size(); ++i) {
        const std::ptrdiff_t j = std::ptrdiff_t(i) + shift;
        if (j < 0 || std::size_t(j) >= after.size() || after[std::size_t(j)].key != before[i].key) ++moved;
    }
    return moved;
}

// A reel of 20,000 splits (a script may write one) opens with every shot, takes every kind of
// edit with the results a short reel would give, and closes with its edits written.
TEST_F(EditorCrowdedReel, OpensEditsAndClosesWithTheRightShots) {
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> edit;
        std::size_t shots;
        double finished;
        // What else the edit left, given the shots before it.
        std::function<void(const EditorModel&, const std::vector<Shot>&)> check;
    };
    const ProjectSettings crowded = crowdedReel();
    const Case cases[] = {
        {"opened as written", [](EditorModel&) {}, kCrowdedShots, kCrowdedFinished,
         [](const EditorModel& m, const std::vector<Shot>&) {
             std::size_t wrong = 0;
             for (int i = 0; i < kCrowdedSplits; ++i) {
                 const Shot& shot = m.shots()[std::size_t(i)];
                 const Shot::Kind kind = i % 10 == 3 ? Shot::Kind::cut : Shot::Kind::wide;
                 const double rate = i % 4 == 1 ? 2.0 : 1.0;
                 if (std::abs(shot.start - i * kCrowdedShotSeconds) > 1e-9 || shot.kind != kind || shot.rate != rate)
                     ++wrong;
             }
             EXPECT_EQ(wrong, 0u);
             EXPECT_DOUBLE_EQ(m.shots().back().start, 1600);
             EXPECT_DOUBLE_EQ(m.shots().back().end, 1800);
         }},
        {"a split in the long last shot",
         [](EditorModel& m) {
             m.seek(1700);
             m.splitAtPlayhead();
         },
         kCrowdedShots + 1, kCrowdedFinished,
         [](const EditorModel& m, const std::vector<Shot>& before) {
             ASSERT_TRUE(m.selectedShot());
             EXPECT_DOUBLE_EQ(m.selectedShot()->start, 1700);
             EXPECT_EQ(keysMoved(before, m.shots(), 0), 0u);
         }},
        {"a shot near the start sped up",
         [](EditorModel& m) { m.setSpeed(4.0, m.shots()[2]); }, kCrowdedShots, kCrowdedFinished - 0.06,
         [](const EditorModel& m, const std::vector<Shot>& before) {
             EXPECT_DOUBLE_EQ(m.shots()[2].rate, 4.0);
             EXPECT_EQ(keysMoved(before, m.shots(), 0), 0u);
         }},
        {"a shot near the start cut", [](EditorModel& m) { m.cutShot(m.shots()[4]); }, kCrowdedShots,
         kCrowdedFinished - 0.08,
         [](const EditorModel& m, const std::vector<Shot>& before) {
             EXPECT_EQ(m.shots()[4].kind, Shot::Kind::cut);
             EXPECT_EQ(keysMoved(before, m.shots(), 0), 0u);
         }},
        {"the first shot joined with the second, at 2×", [](EditorModel& m) { m.joinWithNext(m.shots()[0]); },
         kCrowdedShots - 1, kCrowdedFinished + 0.04,
         [](const EditorModel& m, const std::vector<Shot>& before) {
             EXPECT_DOUBLE_EQ(m.shots()[0].end, 0.16);
             EXPECT_DOUBLE_EQ(m.shots()[0].rate, 1.0);
             EXPECT_EQ(m.shots()[0].key, before[0].key);
             EXPECT_EQ(keysMoved(before, m.shots(), 2, -1), 0u);
         }},
        {"the long shot's edge nudged later", [](EditorModel& m) { m.nudgeBoundary(1600, 0.5); }, kCrowdedShots,
         kCrowdedFinished,
         [](const EditorModel& m, const std::vector<Shot>& before) {
             EXPECT_DOUBLE_EQ(m.shots()[kCrowdedShots - 2].end, 1600.5);
             EXPECT_DOUBLE_EQ(m.shots()[kCrowdedShots - 1].start, 1600.5);
             EXPECT_EQ(keysMoved(before, m.shots(), 0), 0u);
         }},
        {"a split undone",
         [](EditorModel& m) {
             m.seek(1700);
             m.splitAtPlayhead();
             m.undo();
         },
         kCrowdedShots, kCrowdedFinished,
         [&crowded](const EditorModel& m, const std::vector<Shot>& before) {
             EXPECT_EQ(m.settings(), crowded);
             EXPECT_EQ(keysMoved(before, m.shots(), 0), 0u);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = openReady(crowded, test::kCrowdedReelSeconds);
        const std::vector<Shot> before = model->shots();
        c.edit(*model);
        settle();
        ASSERT_EQ(model->shots().size(), c.shots);
        EXPECT_NEAR(model->reel().map().compDuration(), c.finished, 1e-6);
        std::size_t misplaced = 0;
        for (std::size_t i = 0; i < model->shots().size(); ++i) {
            if (model->shotIndex(model->shots()[i].key) != i) ++misplaced;
        }
        EXPECT_EQ(misplaced, 0u);
        c.check(*model, before);
        // Closed, the reel's edits are written as they stand.
        const ProjectSettings edited = model->settings();
        model->close();
        ASSERT_FALSE(saves.empty());
        EXPECT_EQ(saves.back().settings, edited);
        saves.clear();
    }
}

}  // namespace
}  // namespace lumivid
