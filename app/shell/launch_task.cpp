/*
 * Runs the launch steps in a fixed order, stopping early after a hook or the snapshot tour, and
 * tells a first run from two stored flags.
 */
#include "app/shell/launch_task.h"

#include "app/settings/settings_store.h"

namespace lumivid {

void runLaunchTask(const EnvironmentLookup& environment, const LaunchSteps& steps) {
    if (const auto hook = chooseLaunchHook(environment)) {
        steps.runHook(*hook);
        return;
    }
    steps.reloadLibrary();
    steps.installHotKey();
    // A snapshot run returns here, so the welcome tour is never offered during one, even on a
    // first run.
    if (const auto snapshots = environment("LUMIVID_SNAPSHOT_DIR")) {
        steps.runSnapshots(*snapshots);
        return;
    }
    steps.offerWelcome();
}

bool isFirstRun(const SettingsStore& store) {
    // Either flag stored as true is enough to count the run as not the first.
    return !store.value(SettingsStore::welcomeDone) && !store.value(SettingsStore::sawOnboarding);
}

}  // namespace lumivid
