/*
 * Checks how the launch environment picks one automation hook and where the library is redirected.
 * Each table case builds a variable map and turns it into a lookup with lookupIn. The result of
 * chooseLaunchHook or LumividApp::libraryRedirection is then compared with an expected optional,
 * and SCOPED_TRACE tags any failure with the case's name. The cases fix a ranking: export
 * self-test, then UI test, then render, then walkthrough.
 */
#include "app/hooks/launch_hooks.h"

#include <gtest/gtest.h>

#include "app/shell/lumivid_app.h"
#include "fake_environment.h"

namespace lumivid {
namespace {

using test::lookupIn;
using test::Variables;

// One row of the table: a label for the trace, the variables the process would see, and the hook
// expected, or nullopt when no hook should run.
struct ChoiceCase {
    const char* name;
    Variables variables;
    std::optional<LaunchHookChoice> expected;
};

// Each priority case lists the lower-ranked variables first, so a pass shows that the fixed
// ranking decides, not the order of the entries. Only a variable's presence counts: an empty
// LUMIVID_EXPORT_TEST still wins over a set render.
TEST(LaunchHookChoice, TakesTheFirstPresentVariableInOrder) {
    const ChoiceCase cases[] = {
        {"nothing set", {}, std::nullopt},
        {"unrelated variables only", {{"LUMIVID_SNAPSHOT_DIR", "/s"}, {"LUMIVID_RENDER_OUT", "/o.mp4"}}, std::nullopt},
        {"export self-test", {{"LUMIVID_EXPORT_TEST", "/t"}}, LaunchHookChoice{LaunchHook::exportSelfTest, "/t"}},
        {"UI self-test", {{"LUMIVID_UI_TEST", "/u"}}, LaunchHookChoice{LaunchHook::uiTest, "/u"}},
        {"render", {{"LUMIVID_RENDER", "/reel"}}, LaunchHookChoice{LaunchHook::render, "/reel"}},
        {"walkthrough", {{"LUMIVID_DEMO_DIR", "/d"}}, LaunchHookChoice{LaunchHook::demo, "/d"}},
        {"export test beats render",
         {{"LUMIVID_RENDER", "/reel"}, {"LUMIVID_EXPORT_TEST", "/t"}},
         LaunchHookChoice{LaunchHook::exportSelfTest, "/t"}},
        {"export test beats UI test",
         {{"LUMIVID_UI_TEST", "/u"}, {"LUMIVID_EXPORT_TEST", "/t"}},
         LaunchHookChoice{LaunchHook::exportSelfTest, "/t"}},
        {"UI test beats render and walkthrough",
         {{"LUMIVID_DEMO_DIR", "/d"}, {"LUMIVID_RENDER", "/reel"}, {"LUMIVID_UI_TEST", "/u"}},
         LaunchHookChoice{LaunchHook::uiTest, "/u"}},
        {"render beats walkthrough",
         {{"LUMIVID_DEMO_DIR", "/d"}, {"LUMIVID_RENDER", "/reel"}},
         LaunchHookChoice{LaunchHook::render, "/reel"}},
        {"an empty value still selects",
         {{"LUMIVID_EXPORT_TEST", ""}, {"LUMIVID_RENDER", "/reel"}},
         LaunchHookChoice{LaunchHook::exportSelfTest, ""}},
        {"the value is passed unchanged",
         {{"LUMIVID_RENDER", "  my reel/ "}},
         LaunchHookChoice{LaunchHook::render, "  my reel/ "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // lookupIn gives chooseLaunchHook a lookup over the table alone, so no real environment
        // variable is read or changed.
        EXPECT_EQ(chooseLaunchHook(lookupIn(c.variables)), c.expected);
    }
}

// Of the four hooks, only these two are expected to run without a window.
TEST(LaunchHookChoice, OnlyTheExportTestAndTheRenderAreWindowless) {
    EXPECT_TRUE(isWindowless(LaunchHook::exportSelfTest));
    EXPECT_TRUE(isWindowless(LaunchHook::render));
    EXPECT_FALSE(isWindowless(LaunchHook::uiTest));
    EXPECT_FALSE(isWindowless(LaunchHook::demo));
}

// expected holds the library folder to use instead, or nullopt to keep the library as configured.
struct RedirectionCase {
    const char* name;
    Variables variables;
    std::optional<std::string> expected;
};

// A snapshot folder gets "library" joined as a path, so "/shots/" and "/shots" both give
// "/shots/library", even over a user's LUMIVID_LIBRARY_DIR. A walkthrough, even with an empty
// value, takes a fixed folder under the temporary root passed in and wins over a snapshot tour.
TEST(LibraryRedirection, PointsTheLibraryAtTheFixtureFolders) {
    // A fixed root keeps the walkthrough's expected path plain: "/tmp" joined with
    // "lumivid-demo-library".
    const std::filesystem::path temporary = "/tmp";
    const RedirectionCase cases[] = {
        {"no automation", {}, std::nullopt},
        {"the user's own library stays", {{"LUMIVID_LIBRARY_DIR", "/mine"}}, std::nullopt},
        {"snapshot tour", {{"LUMIVID_SNAPSHOT_DIR", "/shots"}}, "/shots/library"},
        {"joined as a path", {{"LUMIVID_SNAPSHOT_DIR", "/shots/"}}, "/shots/library"},
        {"snapshot tour overrides the user's library",
         {{"LUMIVID_SNAPSHOT_DIR", "/shots"}, {"LUMIVID_LIBRARY_DIR", "/mine"}},
         "/shots/library"},
        {"walkthrough", {{"LUMIVID_DEMO_DIR", "/out"}}, "/tmp/lumivid-demo-library"},
        {"an empty walkthrough value counts", {{"LUMIVID_DEMO_DIR", ""}}, "/tmp/lumivid-demo-library"},
        {"walkthrough wins over the snapshot tour",
         {{"LUMIVID_SNAPSHOT_DIR", "/shots"}, {"LUMIVID_DEMO_DIR", "/out"}},
         "/tmp/lumivid-demo-library"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LumividApp::libraryRedirection(lookupIn(c.variables), temporary), c.expected);
    }
}

}  // namespace
}  // namespace lumivid
