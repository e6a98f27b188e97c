/*
 * Checks two helpers for screen sharing through the desktop portal. screenCastBackendName turns
 * the portal backend names on the session bus, plus the desktop name, into the backend's package
 * name. One backend alone wins whatever the desktop says, GTK's is passed over beside GNOME's,
 * several are settled by the desktop, and with none on the bus the desktop's usual backend is
 * named. portalDidNotStream builds an Error whose message gives the user advice for each backend,
 * while its cause keeps the technical detail.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/screen_cast/screen_cast_backend.h"

namespace lumivid {
namespace {

// Exact bus names of portal backends; one case appends a suffix to show that a name which only
// starts like these does not count.
const std::string kWlrBusName = "org.freedesktop.impl.portal.desktop.wlr";
const std::string kGnomeBusName = "org.freedesktop.impl.portal.desktop.gnome";
const std::string kKdeBusName = "org.freedesktop.impl.portal.desktop.kde";
const std::string kGtkBusName = "org.freedesktop.impl.portal.desktop.gtk";

TEST(ScreenCastBackend, IsNamedByItsPackageFromTheBusAndTheDesktop) {
    struct Case {
        const char* what;
        std::vector<std::string> busNames;
        std::optional<std::string> desktop;
        std::optional<std::string> named;
    };
    // Traced: "ubuntu:GNOME" picks GNOME's from wlr and GNOME, so each colon-separated part of the
    // desktop value is tried. "SWAY" names the wlr backend, so desktop names match in any letter
    // case. XFCE fits neither backend on the bus, so no name is given.
    const Case cases[] = {
        {"sway's backend on the bus", {"org.freedesktop.portal.Desktop", kWlrBusName}, "sway", "xdg-desktop-portal-wlr"},
        {"the one backend on the bus, whatever the desktop says", {kGnomeBusName}, "sway", "xdg-desktop-portal-gnome"},
        {"GTK's beside GNOME's: GTK's shares no screen", {kGtkBusName, kGnomeBusName}, std::nullopt,
         "xdg-desktop-portal-gnome"},
        {"two on the bus: the desktop's own", {kGnomeBusName, kKdeBusName}, "KDE", "xdg-desktop-portal-kde"},
        {"two on the bus, the desktop named among others", {kWlrBusName, kGnomeBusName}, "ubuntu:GNOME",
         "xdg-desktop-portal-gnome"},
        {"two on the bus and a desktop neither goes with", {kWlrBusName, kGnomeBusName}, "XFCE", std::nullopt},
        {"none on the bus yet: the desktop's own", {"org.freedesktop.portal.Desktop"}, "Hyprland",
         "xdg-desktop-portal-hyprland"},
        {"none on the bus, the desktop's name in other letters", {}, "SWAY", "xdg-desktop-portal-wlr"},
        {"a name that only begins like a backend's", {kWlrBusName + ".extra"}, std::nullopt, std::nullopt},
        {"nothing to go by", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(screenCastBackendName(c.busNames, c.desktop), c.named);
    }
}

TEST(ScreenCastBackend, APortalThatDidNotStreamIsNamedWithWhatToDo) {
    struct Case {
        const char* what;
        std::optional<std::string> backend;
        std::vector<std::string> said;  // in the message, each
    };
    const Case cases[] = {
        {"the wlroots portal, which needs DMA-BUF",
         "xdg-desktop-portal-wlr",
         {"screen-sharing portal (xdg-desktop-portal-wlr) did not start the stream", "0.7", "DMA-BUF",
          "graphics processor", "GNOME or KDE Plasma"}},
        {"GNOME's portal", "xdg-desktop-portal-gnome",
         {"screen-sharing portal (xdg-desktop-portal-gnome) did not start the stream", "up to date", "sign out"}},
        {"a portal not found",
         std::nullopt,
         {"The desktop’s screen-sharing portal did not start the stream", "xdg-desktop-portal-gnome",
          "xdg-desktop-portal-kde", "xdg-desktop-portal-wlr", "sign out"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The code passed in comes back on the Error; the third argument is the low-level detail
        // that the cause must keep.
        const Error error = portalDidNotStream(ScreenCastCode::noStream, c.backend, "PipeWire node 42 never started");
        EXPECT_TRUE(error.is(ScreenCastCode::noStream));
        for (const std::string& words : c.said) EXPECT_NE(error.message.find(words), std::string::npos) << words;
        // The log keeps what happened and which backend it was.
        EXPECT_NE(error.cause.find("PipeWire node 42 never started"), std::string::npos) << error.cause;
        if (c.backend) {
            EXPECT_NE(error.cause.find(*c.backend), std::string::npos) << error.cause;
        }
        // The message is meant for the user, so no bus name may appear in it.
        EXPECT_EQ(error.message.find("org.freedesktop"), std::string::npos) << "bus words in the user's message";
    }
}

}  // namespace
}  // namespace lumivid
