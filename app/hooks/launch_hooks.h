#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumivid {

// Reads one variable of the process environment: its value when present (an empty value
// counts as present), none when absent. Tests pass a table instead of the real environment.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The real process environment, read afresh at every call.
std::optional<std::string> processEnvironment(const char* name);

// The automation hooks that take the place of the ordinary start, in the order they are
// looked for.
enum class LaunchHook { exportSelfTest, uiTest, render, demo };

struct LaunchHookChoice {
    LaunchHook hook = LaunchHook::exportSelfTest;
    std::string value;  // the variable's value, passed to the hook unchanged

    bool operator==(const LaunchHookChoice&) const = default;
};

// The environment variable that selects `hook`.
const char* variableOf(LaunchHook hook);

// The first hook whose variable is present, checked in the order LUMIVID_EXPORT_TEST,
// LUMIVID_UI_TEST, LUMIVID_RENDER, LUMIVID_DEMO_DIR; none when none is present.
std::optional<LaunchHookChoice> chooseLaunchHook(const EnvironmentLookup& environment);

// Hooks that never show a window and so need no display.
bool isWindowless(LaunchHook hook);

}  // namespace lumivid
