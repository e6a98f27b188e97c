/*
 * Covers the UI self-test's plain helpers and the HookSteps script runner. The helpers are the
 * expected-count parse, the refusal check on the library folder, the state text and the summary
 * line. The HookSteps tests queue actions, waits and pauses, call start, and then spin the Qt
 * event loop through runUntilIdle until the script stops running. Steps advance only while events
 * are processed, which is why start runs none of them itself.
 */
#include "app/hooks/ui_self_test.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <string>
#include <vector>

#include "app/hooks/hook_steps.h"
#include "app/render_model/render_state.h"
#include "fake_environment.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;
using test::lookupIn;
using test::Variables;

// Uses the same whole-number rules as the render's parse but falls back to 0. Negatives pass
// through, and "99999999999" saturates at 2147483647.
TEST(UiSelfTestExpectedCount, IsAWholeNumberElseZero) {
    const struct {
        std::optional<std::string> text;
        int expected;
    } cases[] = {
        {std::nullopt, 0}, {"", 0},    {"3", 3},    {"+2", 2},   {"-1", -1},
        {"abc", 0},        {" 2", 0},  {"2.5", 0},  {"2x", 0},   {"99999999999", 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiSelfTest::expectedCount(c.text), c.expected) << (c.text ? *c.text : "(missing)");
    }
}

// The test runs only when LUMIVID_LIBRARY_DIR names an existing folder that is not the user's own
// and the test folder is not empty. The user's folder is matched as the same folder, not as text,
// so "Videos/./Lumivid" is still refused; a relative test folder is accepted.
TEST(UiSelfTestRefusal, RunsOnlyOnALibraryFolderThatIsNotTheUsersOwn) {
    test::TempDir home;
    const fs::path prepared = home / "prepared";
    const fs::path own = home / "Videos" / "Lumivid";
    fs::create_directories(prepared);
    fs::create_directories(own);
    test::writeFile(home / "a file", "x");
    const struct {
        const char* name;
        std::string dir;
        Variables variables;
        bool refused;
    } cases[] = {
        {"a prepared library", "/t", {{"LUMIVID_LIBRARY_DIR", prepared.string()}}, false},
        {"a relative test folder", "ui", {{"LUMIVID_LIBRARY_DIR", prepared.string()}}, false},
        {"no library named", "/t", {}, true},
        {"an empty library name", "/t", {{"LUMIVID_LIBRARY_DIR", ""}}, true},
        {"a library that is not there", "/t", {{"LUMIVID_LIBRARY_DIR", (home / "gone").string()}}, true},
        {"a library that is a file", "/t", {{"LUMIVID_LIBRARY_DIR", (home / "a file").string()}}, true},
        {"the user's own library", "/t", {{"LUMIVID_LIBRARY_DIR", own.string()}}, true},
        {"the user's own library by another path", "/t",
         {{"LUMIVID_LIBRARY_DIR", (home / "Videos" / "." / "Lumivid").string()}}, true},
        {"an empty test folder", "", {{"LUMIVID_LIBRARY_DIR", prepared.string()}}, true},
    };
    for (const auto& c : cases) {
        // The user's own library is passed in, so the test never looks at the real home folder.
        const auto refusal = UiSelfTest::refusal(c.dir, lookupIn(c.variables), own);
        // On a mismatch the refusal's text, or "(runs)", is printed, so a wrong verdict shows its
        // reason.
        EXPECT_EQ(refusal.has_value(), c.refused) << c.name << ": " << refusal.value_or("(runs)");
        if (refusal) {
            EXPECT_FALSE(refusal->empty()) << c.name;
        }
    }
}

// A done state shows its file as a URL, with the spaces and the emoji percent-encoded. A failed
// state shows its message in quotes.
TEST(UiSelfTestStateText, ShowsTheStateAndWhatItHolds) {
    const struct {
        RenderState state;
        std::string text;
    } cases[] = {
        {RenderState::setup(), "setup"},
        {RenderState::running(), "running"},
        {RenderState::done("/tmp/ui test/renders/Nook 🎬 render.mp4"),
         "done(file:///tmp/ui%20test/renders/Nook%20%F0%9F%8E%AC%20render.mp4)"},
        {RenderState::failed(QStringLiteral("The disk is full.")), "failed(\"The disk is full.\")"},
    };
    for (const auto& c : cases) EXPECT_EQ(UiSelfTest::stateText(c.state), c.text);
}

TEST(UiSelfTestSummary, SaysAllPassedOrCountsTheFailures) {
    // Only zero failures gives a line with no count.
    EXPECT_EQ(UiSelfTest::summary(0), "ALL PASSED");
    EXPECT_EQ(UiSelfTest::summary(1), "1 FAILED");
    EXPECT_EQ(UiSelfTest::summary(2), "2 FAILED");
}

// Runs the event loop until `steps` has finished or stopped, at most a minute.
void runUntilIdle(const HookSteps& steps) {
    const QDeadlineTimer deadline(60000);
    while (steps.isRunning() && !deadline.hasExpired()) {
        // WaitForMoreEvents with a 20 ms cap sleeps until an event arrives or 20 ms pass. This
        // lets the steps' timers fire without a busy loop, and the running flag and deadline are
        // rechecked at least that often.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
}

// The action after the wait logs the number of looks it saw. "after 3 looks" shows it ran only
// once the condition had held, and not before.
TEST(HookSteps, RunsActionsInOrderAndWaitsForConditionsOnTheEventLoop) {
    HookSteps steps;
    std::vector<std::string> log;
    bool finished = false;
    QObject::connect(&steps, &HookSteps::finished, [&finished] { finished = true; });
    int polls = 0;
    steps.then([&log] { log.push_back("first"); });
    // Holds on its third look: the steps after it wait for it.
    steps.waitUntil(std::chrono::seconds(30), [&polls] { return ++polls >= 3; });
    steps.then([&log, &polls] { log.push_back("after " + std::to_string(polls) + " looks"); });
    steps.pause(std::chrono::milliseconds(1));
    steps.then([&log] { log.push_back("last"); });
    steps.start();
    EXPECT_TRUE(log.empty()) << "the script starts on the event loop, not inside start()";
    runUntilIdle(steps);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "after 3 looks", "last"}));
    EXPECT_TRUE(finished);
}

// A 250 ms wait whose condition never holds still lets the next step run once its deadline passes.
TEST(HookSteps, AWaitThatNeverHoldsEndsAtItsDeadlineAndTheScriptGoesOn) {
    HookSteps steps;
    bool wentOn = false;
    steps.waitUntil(std::chrono::milliseconds(250), [] { return false; });
    steps.then([&wentOn] { wentOn = true; });
    steps.start();
    runUntilIdle(steps);
    EXPECT_TRUE(wentOn);
}

// stop() called from inside a running step drops the remaining action and wait and leaves
// isRunning false. No finished signal is emitted.
TEST(HookSteps, StoppingFromAStepDropsTheRestAndTellsNoEnd) {
    HookSteps steps;
    std::vector<int> ran;
    bool finished = false;
    QObject::connect(&steps, &HookSteps::finished, [&finished] { finished = true; });
    steps.then([&ran] { ran.push_back(1); });
    steps.then([&ran, &steps] {
        ran.push_back(2);
        steps.stop();
    });
    steps.then([&ran] { ran.push_back(3); });
    // Had stop not ended the script, this 30-second wait would keep runUntilIdle looping.
    steps.waitUntil(std::chrono::seconds(30), [] { return false; });
    steps.start();
    runUntilIdle(steps);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_FALSE(finished);
    EXPECT_FALSE(steps.isRunning());
}

}  // namespace
}  // namespace lumivid
