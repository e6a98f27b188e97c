/*
 * Works out which numbered steps and which wording the screen-access sheet shows, from the session
 * kind, whether a display exists, whether the screen-cast portal answers and whether mouse buttons
 * can be read. DesktopAccess::current reads the environment once. choose turns that snapshot and
 * the current screen-access answer into a PermissionSteps, and texts() maps each of its steps to
 * prose. The why, eyebrow, headline and askAgain helpers all branch on unavailable(), so they
 * change wording together when a Wayland session has no portal.
 */
#include "app/library/permission_steps.h"

#include <QtGlobal>

namespace lumivid {

DesktopAccess DesktopAccess::current() {
    DesktopAccess desktop;
    desktop.session = currentSessionKind();
    // Either variable being non-empty counts as a display. A run with neither, such as on the
    // offscreen platform, has nothing to record.
    desktop.display = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    // Opening the input devices is for Wayland only: on X11 the server hands out the clicks.
    if (desktop.session == SessionKind::wayland) desktop.input = InputAccess::check();
    return desktop;
}

// The checks run in priority order. A missing display beats everything. X11 then returns fixed
// steps without looking at screenAccess or input. Only Wayland reaches the portal and input
// checks. Example: Wayland with no portal and input not allowed gives installPortal, reopen,
// inputGroup.
PermissionSteps PermissionSteps::choose(const DesktopAccess& desktop, bool screenAccess) {
    PermissionSteps chosen;
    if (!desktop.display) {
        chosen.steps = {Step::noDisplay};
        return chosen;
    }
    if (desktop.session == SessionKind::x11) {
        chosen.steps = {Step::nothingToSwitchOn, Step::reopen};
        return chosen;
    }
    // Without the portal no sharing dialog can come: the steps are about getting the portal.
    if (screenAccess) {
        chosen.steps.push_back(Step::desktopAsksAtStart);
    } else {
        chosen.steps.push_back(Step::installPortal);
        chosen.steps.push_back(Step::reopen);
    }
    // Without a mouse or touchpad no group helps; with one readable there is nothing to do.
    if (desktop.input.state == InputAccess::State::notAllowed) {
        // Only the notAllowed state adds this step, so command is non-empty exactly when
        // inputGroup is in the list. PermissionView relies on that to add its command box.
        chosen.steps.push_back(Step::inputGroup);
        chosen.command = QString::fromStdString(desktop.input.command);
    }
    return chosen;
}

// Every enumerator has a case returning its fixed sentence. The empty string after the switch is
// reached only for a value outside the enum.
QString PermissionSteps::text(Step step) {
    switch (step) {
        case Step::nothingToSwitchOn:
            return QStringLiteral(
                "On an **X11** session there is nothing to switch on: click **Ask Again** to check once more.");
        case Step::desktopAsksAtStart:
            return QStringLiteral(
                "When a recording starts, your desktop asks in its own screen-sharing dialog: choose the screen "
                "and click **Share**. Lumivid asks it to remember your choice where the desktop can.");
        case Step::installPortal:
            return QStringLiteral(
                "Lumivid needs your desktop’s screen-sharing portal: install **xdg-desktop-portal** with the part "
                "for your desktop, **-gnome**, **-kde** or **-wlr**, then sign out and in again.");
        case Step::reopen: return QStringLiteral("If recording is still off, quit and reopen Lumivid.");
        case Step::noDisplay:
            return QStringLiteral(
                "Lumivid is running without a desktop display, so there is no screen to record. Start it from "
                "your desktop session (**X11** or **Wayland**) to record.");
        case Step::inputGroup:
            return QStringLiteral(
                "To zoom on clicks, Lumivid reads your mouse and touchpad buttons, and nothing else. That takes "
                "the **input** group, which lets every program you run read every input device, keyboards too. "
                "To join it, type this in a terminal, then sign out and in again:");
    }
    return {};
}

// There are two wordings: Wayland explains the desktop's own dialog, and every other session kind
// gets the X11 text.
QString PermissionSteps::why(SessionKind session) {
    if (session == SessionKind::wayland) {
        return QStringLiteral("Your desktop asks you to share the screen when a recording starts. Lumivid only "
                              "records while the red tally light is on, and every recording stays on this computer.");
    }
    // Nothing asks on X11: any program may read the screen.
    return QStringLiteral("On X11 there is nothing to allow: any program may see the screen. Lumivid only records "
                          "while the red tally light is on, and every recording stays on this computer.");
}

// A missing display overrides the session kind, because without a display there is no session to
// explain.
QString PermissionSteps::why(const DesktopAccess& desktop) {
    if (!desktop.display) {
        return QStringLiteral("Lumivid records the screen of the desktop it runs on. It only records while the red "
                              "tally light is on, and every recording stays on this computer.");
    }
    return why(desktop.session);
}

// This is true only for one combination: a display, a Wayland session and no portal. X11, or no
// display, never counts as unavailable, whatever screenAccess says.
bool PermissionSteps::unavailable(const DesktopAccess& desktop, bool screenAccess) {
    return desktop.display && desktop.session == SessionKind::wayland && !screenAccess;
}

// Falls back to the display-aware why unless the desktop is unavailable. A missing display
// therefore still gets its own text even when screenAccess is false.
QString PermissionSteps::why(const DesktopAccess& desktop, bool screenAccess) {
    if (!unavailable(desktop, screenAccess)) return why(desktop);
    return QStringLiteral("On Wayland, programs record the screen only through the desktop’s screen-sharing "
                          "portal, and no screen-cast portal answers in this session, so Lumivid can’t record here "
                          "yet.");
}

// Example: Wayland with a display and no portal gives "Not available". The same desktop, once the
// portal answers, gives "One permission".
QString PermissionSteps::eyebrow(const DesktopAccess& desktop, bool screenAccess) {
    return unavailable(desktop, screenAccess) ? QStringLiteral("Not available") : QStringLiteral("One permission");
}

QString PermissionSteps::headline(const DesktopAccess& desktop, bool screenAccess) {
    return unavailable(desktop, screenAccess) ? QStringLiteral("Recording isn’t available on this desktop")
                                              : QStringLiteral("Let Lumivid see your screen");
}

// The label reads Check Again when there is no portal to ask, so the button's text matches what
// askAgainHelp describes.
QString PermissionSteps::askAgain(const DesktopAccess& desktop, bool screenAccess) {
    return unavailable(desktop, screenAccess) ? QStringLiteral("Check Again") : QStringLiteral("Ask Again");
}

QString PermissionSteps::askAgainHelp(const DesktopAccess& desktop, bool screenAccess) {
    return unavailable(desktop, screenAccess)
               ? QStringLiteral("Looks again for a screen-sharing portal on this desktop")
               : QStringLiteral("Checks again whether Lumivid may record the screen");
}

QString PermissionSteps::inputGroupNote() {
    return QStringLiteral(
        "Without it, recordings work as usual, with no clicks, and you can add zooms by hand in the editor.");
}

// Keeps the order of steps, so a step's index in the vector is its position in the numbered list.
// PermissionView uses that index to put the command box under inputGroup.
QStringList PermissionSteps::texts() const {
    QStringList all;
    for (Step step : steps) all << text(step);
    return all;
}

}  // namespace lumivid
