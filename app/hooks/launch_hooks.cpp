/*
 * Maps each automation hook to its environment variable and picks the launch hook by trying those
 * variables in a fixed order through an injectable lookup. processEnvironment is that lookup over
 * the real environment.
 */
#include "app/hooks/launch_hooks.h"

#include <array>
#include <cstdlib>

namespace lumivid {

namespace {

// The order of this array is the priority: when several variables are set, the hook listed first
// wins.
constexpr std::array<LaunchHook, 4> kOrder{LaunchHook::exportSelfTest, LaunchHook::uiTest, LaunchHook::render,
                                           LaunchHook::demo};

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

const char* variableOf(LaunchHook hook) {
    switch (hook) {
        case LaunchHook::exportSelfTest: return "LUMIVID_EXPORT_TEST";
        case LaunchHook::uiTest: return "LUMIVID_UI_TEST";
        case LaunchHook::render: return "LUMIVID_RENDER";
        case LaunchHook::demo: return "LUMIVID_DEMO_DIR";
    }
    return "";
}

std::optional<LaunchHookChoice> chooseLaunchHook(const EnvironmentLookup& environment) {
    for (LaunchHook hook : kOrder) {
        // Presence alone decides, so with LUMIVID_UI_TEST set to empty and LUMIVID_DEMO_DIR set,
        // uiTest is chosen with an empty value.
        if (auto value = environment(variableOf(hook))) return LaunchHookChoice{hook, std::move(*value)};
    }
    return std::nullopt;
}

bool isWindowless(LaunchHook hook) { return hook == LaunchHook::exportSelfTest || hook == LaunchHook::render; }

}  // namespace lumivid
