#pragma once

#include <functional>
#include <string>

#include "app/hooks/launch_hooks.h"

namespace lumivid {

class SettingsStore;

// The launch task, run once the event loop turns. In order: the first automation hook whose
// variable is set runs instead of everything else; otherwise the library is loaded and the hot
// key installed; then, with LUMIVID_SNAPSHOT_DIR set, the screenshot tour runs and the task
// ends; otherwise the welcome tour is offered on a first run. The steps are the caller's, so
// the order can be checked without starting the application.
struct LaunchSteps {
    std::function<void(const LaunchHookChoice&)> runHook;
    std::function<void()> reloadLibrary;
    std::function<void()> installHotKey;
    std::function<void(const std::string& dir)> runSnapshots;
    std::function<void()> offerWelcome;
};

void runLaunchTask(const EnvironmentLookup& environment, const LaunchSteps& steps);

// A first run: neither "welcomeDone" nor "sawOnboarding" stored as true.
bool isFirstRun(const SettingsStore& store);

}  // namespace lumivid
