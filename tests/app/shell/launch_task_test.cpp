/*
 * Tests start-up decisions without touching the process environment: the order of steps
 * runLaunchTask takes for given variables, the library folder LumividApp::libraryRedirection
 * picks, and isFirstRun over two settings keys. Variables come through test::lookupIn, and
 * settings are kept apart by test::IsolatedSettings.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/settings/settings_store.h"
#include "app/shell/launch_task.h"
#include "app/shell/lumivid_app.h"
#include "e2e/hooks/fake_environment.h"
#include "shell_support.h"

namespace lumivid {
namespace {

using test::lookupIn;
using test::Variables;

// Each step callback appends a line of text, so the vector holds the steps in call order. A hook
// step is recorded with its variable and value, e.g. "hook LUMIVID_RENDER=/reel".
std::vector<std::string> stepsFor(const Variables& variables) {
    std::vector<std::string> steps;
    runLaunchTask(lookupIn(variables),
                  LaunchSteps{
                      [&](const LaunchHookChoice& hook) {
                          steps.push_back(std::string("hook ") + variableOf(hook.hook) + "=" + hook.value);
                      },
                      [&] { steps.push_back("reload library"); },
                      [&] { steps.push_back("hot key"); },
                      [&](const std::string& dir) { steps.push_back("snapshots " + dir); },
                      [&] { steps.push_back("welcome check"); },
                  });
    return steps;
}

// At most one hook runs, and it replaces the ordinary start. LUMIVID_EXPORT_TEST beats
// LUMIVID_UI_TEST, and LUMIVID_DEMO_DIR beats LUMIVID_SNAPSHOT_DIR. An empty value still selects
// its hook. A snapshot folder keeps the ordinary start but runs the snapshots step in place of the
// welcome check.
TEST(LaunchTask, RunsTheFirstHookOrTheOrdinaryStartInOrder) {
    using Steps = std::vector<std::string>;
    const struct {
        Variables variables;
        Steps steps;
    } cases[] = {
        {{}, {"reload library", "hot key", "welcome check"}},
        {{{"LUMIVID_EXPORT_TEST", "/out"}}, {"hook LUMIVID_EXPORT_TEST=/out"}},
        {{{"LUMIVID_UI_TEST", "/ui"}}, {"hook LUMIVID_UI_TEST=/ui"}},
        {{{"LUMIVID_RENDER", "/reel"}}, {"hook LUMIVID_RENDER=/reel"}},
        {{{"LUMIVID_DEMO_DIR", "/demo"}}, {"hook LUMIVID_DEMO_DIR=/demo"}},
        {{{"LUMIVID_EXPORT_TEST", "/out"}, {"LUMIVID_UI_TEST", "/ui"}}, {"hook LUMIVID_EXPORT_TEST=/out"}},
        {{{"LUMIVID_SNAPSHOT_DIR", "/shots"}}, {"reload library", "hot key", "snapshots /shots"}},
        {{{"LUMIVID_SNAPSHOT_DIR", "/shots"}, {"LUMIVID_DEMO_DIR", "/demo"}}, {"hook LUMIVID_DEMO_DIR=/demo"}},
        {{{"LUMIVID_RENDER", ""}}, {"hook LUMIVID_RENDER="}},
        {{{"LUMIVID_SNAPSHOT_DIR", ""}}, {"reload library", "hot key", "snapshots "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stepsFor(c.variables), c.steps) << ::testing::PrintToString(c.variables);
    }
}

// LUMIVID_LIBRARY_DIR alone redirects nothing here. A snapshot folder gives "<dir>/library" even
// when that variable is set, and a demo folder gives "lumivid-demo-library" under the temporary
// folder, ahead of a snapshot folder.
TEST(LaunchTask, LibraryRedirectionForTheAutomationModes) {
    const struct {
        Variables variables;
        std::optional<std::string> library;
    } cases[] = {
        {{}, std::nullopt},
        {{{"LUMIVID_LIBRARY_DIR", "/mine"}}, std::nullopt},
        {{{"LUMIVID_SNAPSHOT_DIR", "/shots"}, {"LUMIVID_LIBRARY_DIR", "/mine"}}, "/shots/library"},
        {{{"LUMIVID_DEMO_DIR", "/demo"}}, "/tmp/lumivid-demo-library"},
        {{{"LUMIVID_DEMO_DIR", "/demo"}, {"LUMIVID_SNAPSHOT_DIR", "/shots"}}, "/tmp/lumivid-demo-library"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LumividApp::libraryRedirection(lookupIn(c.variables), "/tmp"), c.library)
            << ::testing::PrintToString(c.variables);
    }
}

// A first run is expected unless either key is stored as true. A key stored as false counts like a
// missing one, e.g. false/false still gives true.
TEST(LaunchTask, FirstRunOnlyWithoutEitherKey) {
    const struct {
        std::optional<bool> welcomeDone;
        std::optional<bool> sawOnboarding;
        bool firstRun;
    } cases[] = {
        {std::nullopt, std::nullopt, true}, {false, false, true}, {true, std::nullopt, false},
        {std::nullopt, true, false},        {true, true, false},  {false, true, false},
    };
    for (const auto& c : cases) {
        test::IsolatedSettings settings;
        SettingsStore store;
        if (c.welcomeDone) test::IsolatedSettings::set(store, "welcomeDone", *c.welcomeDone);
        if (c.sawOnboarding) test::IsolatedSettings::set(store, "sawOnboarding", *c.sawOnboarding);
        EXPECT_EQ(isFirstRun(store), c.firstRun)
            << c.welcomeDone.value_or(false) << " " << c.sawOnboarding.value_or(false);
    }
}

}  // namespace
}  // namespace lumivid
