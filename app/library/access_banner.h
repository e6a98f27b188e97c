#pragma once

#include <QString>

#include "app/theme/dark_card.h"
#include "platform/common/session_kind.h"

namespace lumivid {

class DarkButton;

// Shown while the screen may not be recorded: an unlit tally light, what that means, and
// "Set Up…", which asks for the permission sheet. On X11 it is a permission; on a Wayland
// desktop nothing is granted ahead of a recording, so there it means the desktop shares no
// screen at all (its screen-sharing portal is missing), and it says so.
class AccessBanner : public DarkCard {
    Q_OBJECT

public:
    // `display`: the process was given an X11 or a Wayland display at all.
    explicit AccessBanner(SessionKind session = currentSessionKind(), bool display = hasDisplay(),
                          QWidget* parent = nullptr);

    static QString title(SessionKind session, bool display = true);
    static QString detail(SessionKind session, bool display = true);
    // Whether this process was given a display (DISPLAY or WAYLAND_DISPLAY).
    static bool hasDisplay();

    DarkButton* setUpButton() const { return setUp_; }

signals:
    void setUpRequested();

private:
    DarkButton* setUp_ = nullptr;
};

}  // namespace lumivid
