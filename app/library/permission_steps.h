#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "platform/common/session_kind.h"
#include "platform/pointer/input_access.h"

namespace lumivid {

// What the screen-access sheet's words depend on: the kind of session, and on Wayland whether
// the mouse buttons can be read. Made by the shell from the real desktop; tests make their own.
struct DesktopAccess {
    SessionKind session = SessionKind::x11;
    InputAccess input;  // looked at only on a Wayland session, where clicks come from it
    // A display to record: the process was given an X11 or a Wayland display (a run without
    // one, on the offscreen platform, has nothing to record at all).
    bool display = true;

    // This process's session, and the input devices when it is Wayland.
    static DesktopAccess current();
};

// The numbered steps of the screen-access sheet for one desktop. On X11 any program may see the
// screen, so the steps are about checking again; on Wayland the desktop asks at each recording
// through its own screen-sharing dialog, which needs its portal, and clicks need the input group.
struct PermissionSteps {
    enum class Step {
        nothingToSwitchOn,   // X11: there is nothing to allow
        desktopAsksAtStart,  // Wayland: the desktop's own dialog at the start of a recording
        installPortal,       // Wayland without the desktop's screen-sharing portal
        reopen,              // still off after the above
        inputGroup,          // Wayland, mouse buttons there but not readable: the input group
        noDisplay,           // no X11 or Wayland display at all: nothing any setting changes
    };

    std::vector<Step> steps;
    // For inputGroup: the command to type, shown on its own.
    QString command;

    // `screenAccess` is what the screen-access check answers now: on Wayland, whether the
    // desktop's screen-sharing portal is there.
    static PermissionSteps choose(const DesktopAccess& desktop, bool screenAccess);

    // Texts may hold words between double asterisks, drawn bold.
    static QString text(Step step);
    // Why Lumivid asks, above the steps.
    static QString why(SessionKind session);
    static QString why(const DesktopAccess& desktop);
    // The same where the screen-access check answers `screenAccess`: a Wayland session without a
    // screen-sharing portal has nothing to ask, so the sheet says why recording is not there.
    static QString why(const DesktopAccess& desktop, bool screenAccess);
    // The sheet's small heading and its title, for the same.
    static QString eyebrow(const DesktopAccess& desktop, bool screenAccess);
    static QString headline(const DesktopAccess& desktop, bool screenAccess);
    // Whether recording is not there at all: a Wayland session without the portal.
    static bool unavailable(const DesktopAccess& desktop, bool screenAccess);
    // The sheet's button that asks the desktop again, and what it does: where there is no
    // portal there is nobody to ask, so it looks for one again.
    static QString askAgain(const DesktopAccess& desktop, bool screenAccess);
    static QString askAgainHelp(const DesktopAccess& desktop, bool screenAccess);
    // Under the input group's command: what recording is like without it.
    static QString inputGroupNote();

    QStringList texts() const;
};

}  // namespace lumivid
