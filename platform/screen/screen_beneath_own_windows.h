#pragma once

#include <memory>

#include <QImage>
#include <QRect>

#include "platform/common/x11_connection.h"

namespace lumivid {

// What lies beneath this process's windows on an X11 screen without a compositor, kept whole
// for as long as the object lives. A window of ours just hidden leaves a hole on the screen until
// the programs beneath draw themselves again, which they do when they get round to it, and a menu
// just closed may still show there. With every window's contents kept off the screen (Composite)
// from before ours cover them, a picture made from those contents, ours left out, has neither.
// While it lives the X server draws the screen from those contents, as it does while a display
// is recorded.
class ScreenBeneathOwnWindows {
public:
    // None without an X server with Composite.
    static std::unique_ptr<ScreenBeneathOwnWindows> keep();
    ~ScreenBeneathOwnWindows();
    ScreenBeneathOwnWindows(const ScreenBeneathOwnWindows&) = delete;
    ScreenBeneathOwnWindows& operator=(const ScreenBeneathOwnWindows&) = delete;
    ScreenBeneathOwnWindows(ScreenBeneathOwnWindows&&) = delete;
    ScreenBeneathOwnWindows& operator=(ScreenBeneathOwnWindows&&) = delete;

    // `rect` of the screen (root coordinates, pixels) as it is now without this process's
    // windows; empty when it cannot be made.
    QImage picture(const QRect& rect) const;

private:
    explicit ScreenBeneathOwnWindows(std::unique_ptr<X11Connection> x11) : x11_(std::move(x11)) {}

    // Holds the windows' contents off the screen until it closes.
    std::unique_ptr<X11Connection> x11_;
};

}  // namespace lumivid
