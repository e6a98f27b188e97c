/*
 * Decides from environment variables whether the session is Wayland or X11, and which Qt platform
 * our windows should ask for. Variables are read through a lookup, so tests can pass a table.
 */
#include "platform/common/session_kind.h"

#include <cstdlib>

namespace lumivid {

namespace {

// An empty value counts as unset: a shell that clears a variable often leaves it empty.
bool hasValue(const VariableLookup& variable, const char* name) {
    const std::optional<std::string> value = variable(name);
    return value && !value->empty();
}

std::optional<std::string> processVariable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace

SessionKind sessionKind(const VariableLookup& variable) {
    if (hasValue(variable, "WAYLAND_DISPLAY")) return SessionKind::wayland;
    // Only the exact value "wayland" matches; an absent variable compares unequal and falls
    // through to X11.
    if (variable("XDG_SESSION_TYPE") == std::optional<std::string>("wayland")) return SessionKind::wayland;
    return SessionKind::x11;
}

SessionKind currentSessionKind() { return sessionKind(processVariable); }

std::optional<std::string> windowPlatform(const VariableLookup& variable) {
    if (hasValue(variable, "QT_QPA_PLATFORM")) return std::nullopt;
    // So "xcb;wayland" is returned only on Wayland with DISPLAY non-empty and QT_QPA_PLATFORM
    // empty or unset.
    if (sessionKind(variable) != SessionKind::wayland || !hasValue(variable, "DISPLAY")) return std::nullopt;
    return "xcb;wayland";
}

}  // namespace lumivid
