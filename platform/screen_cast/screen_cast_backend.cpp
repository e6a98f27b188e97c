/*
 * Names the desktop's screen-sharing portal backend by its package name and builds the error shown
 * when that backend did not start a stream. The backend is found from two clues: the well-known
 * names registered on the bus, and the desktop names in XDG_CURRENT_DESKTOP. A backend that is
 * alone on the bus wins outright. Otherwise the desktop names pick among the running backends, or
 * among all known backends when none runs. portalDidNotStream takes that name to decide which
 * advice the user reads.
 */
#include "platform/screen_cast/screen_cast_backend.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

namespace lumivid {

namespace {

// The backends that share screens, by the name each takes on the bus, with the desktops that
// use it as XDG_CURRENT_DESKTOP names them. GTK's backend shares nothing: it is left out.
struct ScreenCastBackend {
    std::string_view busSuffix;
    std::string_view package;
    // Fixed at six slots: rows with fewer desktops leave their remaining slots as empty views,
    // which desktopUses skips.
    std::array<std::string_view, 6> desktops;
};

constexpr std::array<ScreenCastBackend, 4> kScreenCastBackends{{
    {"gnome", "xdg-desktop-portal-gnome", {"GNOME", "Unity", "Budgie", "Pantheon"}},
    {"kde", "xdg-desktop-portal-kde", {"KDE"}},
    {"wlr", "xdg-desktop-portal-wlr", {"sway", "wlroots", "river", "Wayfire", "labwc", "niri"}},
    {"hyprland", "xdg-desktop-portal-hyprland", {"Hyprland"}},
}};

constexpr std::string_view kBackendBusPrefix = "org.freedesktop.impl.portal.desktop.";

// Compares letter by letter with case folded, so "gnome" matches "GNOME"; strings of different
// lengths never match. The cast to unsigned char keeps tolower defined for bytes above 127.
bool sameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Whether the desktop's names ("ubuntu:GNOME") include one that goes with `backend`.
bool desktopUses(const std::optional<std::string>& currentDesktop, const ScreenCastBackend& backend) {
    if (!currentDesktop) return false;
    std::string_view names = *currentDesktop;
    // Walks the colon-separated list one name at a time, e.g. "ubuntu:GNOME" tries "ubuntu", then
    // "GNOME", which matches the gnome row.
    while (!names.empty()) {
        const std::size_t colon = names.find(':');
        const std::string_view name = names.substr(0, colon);
        for (const std::string_view desktop : backend.desktops)
            if (!desktop.empty() && sameLetters(name, desktop)) return true;
        // The last name has no colon after it: substr has already taken the rest, so the loop
        // stops here.
        if (colon == std::string_view::npos) break;
        names.remove_prefix(colon + 1);
    }
    return false;
}

}  // namespace

std::optional<std::string> screenCastBackendName(const std::vector<std::string>& busNames,
                                                 const std::optional<std::string>& currentDesktop) {
    std::vector<const ScreenCastBackend*> running;
    for (const ScreenCastBackend& backend : kScreenCastBackends) {
        // The exact length check means the suffix must be the whole tail after the prefix:
        // "org.freedesktop.impl.portal.desktop.gnome" matches "gnome", but a longer name merely
        // ending in "kde" does not match "kde", and the gtk backend matches no row.
        const bool onBus = std::any_of(busNames.begin(), busNames.end(), [&](const std::string& name) {
            return name.size() == kBackendBusPrefix.size() + backend.busSuffix.size() &&
                   name.starts_with(kBackendBusPrefix) && name.ends_with(backend.busSuffix);
        });
        if (onBus) running.push_back(&backend);
    }
    // One running backend is taken whatever the desktop names say.
    if (running.size() == 1) return std::string(running.front()->package);
    // Several running (a desktop's own and one left from another session), or none yet: the
    // desktop's own is the one its portal configuration picks.
    const auto chosen = [&](const std::vector<const ScreenCastBackend*>& among) -> std::optional<std::string> {
        for (const ScreenCastBackend* backend : among)
            if (desktopUses(currentDesktop, *backend)) return std::string(backend->package);
        return std::nullopt;
    };
    // With several running, only they are candidates: if none goes with the desktop names, the
    // answer is none, even though backends run.
    if (!running.empty()) return chosen(running);
    // Nothing on the bus (or the bus could not be listed): fall back to the backend the desktop
    // names imply, e.g. "sway" gives xdg-desktop-portal-wlr.
    std::vector<const ScreenCastBackend*> every;
    for (const ScreenCastBackend& backend : kScreenCastBackends) every.push_back(&backend);
    return chosen(every);
}

std::optional<std::string> screenCastBackendName(const QString& busName) {
    std::vector<std::string> names;
    // An empty busName means the session bus; otherwise the connection Qt already knows by that
    // name.
    const QDBusConnection bus = busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName);
    if (bus.isConnected() && bus.interface() != nullptr) {
        const QDBusReply<QStringList> listed = bus.interface()->registeredServiceNames();
        // A failed or invalid listing leaves names empty, so the answer rests on
        // XDG_CURRENT_DESKTOP alone.
        if (listed.isValid())
            for (const QString& name : listed.value()) names.push_back(name.toStdString());
    }
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    // An unset variable becomes none rather than an empty string, so desktopUses returns false at
    // once.
    return screenCastBackendName(names, desktop != nullptr ? std::optional<std::string>(desktop) : std::nullopt);
}

Error portalDidNotStream(ScreenCastCode code, const std::optional<std::string>& backend, std::string cause) {
    std::string message;
    // Comparing the optional with a string is false when it holds nothing, so a missing backend
    // falls through to the last branch.
    if (backend == "xdg-desktop-portal-wlr") {
        // Its 0.7 waits for the compositor to offer DMA-BUF before it casts, which a desktop drawn
        // without a graphics processor never does.
        message =
            "The desktop’s screen-sharing portal (xdg-desktop-portal-wlr) did not start the stream. Version 0.7 "
            "of it starts one only where the graphics driver can share the screen as DMA-BUF, which a computer "
            "without a graphics processor (a virtual machine, say) can’t. Record on a computer whose graphics "
            "driver can, or on GNOME or KDE Plasma, whose portals share the screen without one.";
    } else if (backend) {
        message = "The desktop’s screen-sharing portal (" + *backend +
                  ") did not start the stream. Try again; if it happens again, make sure " + *backend +
                  " is up to date, then sign out and back in so that it starts afresh.";
    } else {
        message =
            "The desktop’s screen-sharing portal did not start the stream. Make sure your desktop’s portal is "
            "installed (xdg-desktop-portal-gnome on GNOME, xdg-desktop-portal-kde on KDE Plasma, "
            "xdg-desktop-portal-wlr on sway and other wlroots desktops), then sign out and back in and try again.";
    }
    // The cause keeps the caller's technical detail and adds which backend was found, or that none
    // was, for the log.
    cause += backend ? "; the screen-sharing backend is " + *backend : "; no screen-sharing backend found on the bus";
    return Error(code, std::move(message), std::move(cause));
}

}  // namespace lumivid
