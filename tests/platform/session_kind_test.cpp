/*
 * Checks sessionKind and windowPlatform through a VariableLookup over a fixed table, so no case
 * depends on the real environment. A non-empty WAYLAND_DISPLAY, or an XDG_SESSION_TYPE of wayland,
 * means Wayland even with an X display beside it, and nothing set means X11. windowPlatform asks
 * for xcb before wayland only when both displays exist and QT_QPA_PLATFORM is unset or empty.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "platform/common/session_kind.h"

namespace lumivid {
namespace {

using Variables = std::map<std::string, std::string>;

// Captures the table by copy, so the lookup outlives its argument. A missing name gives nullopt,
// while an empty value comes back as an empty string, which the emptied-variable cases rely on.
VariableLookup lookupInTable(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

TEST(SessionKind, WaylandWhereverTheSessionSaysSoEvenWithXWaylandBeside) {
    const struct {
        const char* what;
        Variables variables;
        SessionKind kind;
    } cases[] = {
        {"an X11 desktop", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, SessionKind::x11},
        {"nothing said at all", {}, SessionKind::x11},
        {"a Wayland display alone", {{"WAYLAND_DISPLAY", "wayland-0"}}, SessionKind::wayland},
        {"a Wayland display with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, SessionKind::wayland},
        {"the session type alone, XWayland beside", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}},
         SessionKind::wayland},
        {"a Wayland display in a session typed tty", {{"WAYLAND_DISPLAY", "wayland-1"}, {"XDG_SESSION_TYPE", "tty"}},
         SessionKind::wayland},
        {"an emptied Wayland display", {{"WAYLAND_DISPLAY", ""}, {"DISPLAY", ":0"}}, SessionKind::x11},
    };
    for (const auto& c : cases) EXPECT_EQ(sessionKind(lookupInTable(c.variables)), c.kind) << c.what;
}

// "xcb;wayland" is a Qt platform list tried in order, so our windows use XWayland first and fall
// back to Wayland.
TEST(SessionKind, OurWindowsGoThroughXWaylandUnlessTheUserChoseAPlatform) {
    const struct {
        const char* what;
        Variables variables;
        std::optional<std::string> platform;
    } cases[] = {
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, "xcb;wayland"},
        {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, std::nullopt},
        {"the user's own choice", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
         std::nullopt},
        {"an emptied choice counts as none",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", ""}},
         "xcb;wayland"},
        {"X11", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(windowPlatform(lookupInTable(c.variables)), c.platform) << c.what;
}

}  // namespace
}  // namespace lumivid
