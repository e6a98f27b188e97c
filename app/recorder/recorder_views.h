#pragma once

#include <QRect>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>

#include "platform/screen/source_provider.h"

namespace lumivid {

// What the recording controller shows. The real bar, countdown badge and area picker are
// panels of their own; the controller only calls these, so tests put fakes in their place.

class RecordingBarView {
public:
    virtual ~RecordingBarView() = default;
    virtual void show() = 0;
    // Ordered out, not destroyed; off the screen once it returns.
    virtual void hide() = 0;
    // Where the bar is, in the displays' pixels (DisplayInfo::frame); none before it was first
    // shown.
    virtual std::optional<QRect> place() const = 0;
    // Whether `note` (the stop note the controller has the bar show) has been on the screen:
    // drawn while the bar's window was shown and exposed.
    virtual bool showedNote(const QString& note) const = 0;
};

class CountdownView {
public:
    virtual ~CountdownView() = default;
    // The digit centred on `display`, or on the primary display when none.
    virtual void show(int digit, const std::optional<DisplayInfo>& display) = 0;
    virtual void hide() = 0;
    // Returns once a hidden badge is off the screen, as far as the window system can tell.
    virtual void waitUntilGone() = 0;
};

class AreaPickerView {
public:
    virtual ~AreaPickerView() = default;
    using Done = std::function<void(std::optional<QRectF>)>;
    // Lets the user draw an area on `display` (points, origin at its top-left corner),
    // starting from `initial`; `done` gets the area, or none when the picker was cancelled.
    virtual void pick(const DisplayInfo& display, const std::optional<QRectF>& initial, Done done) = 0;
    // Whether an area may be asked for now: true before the bar opens to choose, false once it
    // has closed or the recording starts. A picker showing the screen keeps what lies beneath
    // our windows meanwhile.
    virtual void standBy(bool on) { (void)on; }
};

// The recorder's messages and the main window.
class RecorderNotices {
public:
    virtual ~RecorderNotices() = default;
    // A modal alert with a title and the error's description.
    virtual void alert(const QString& title, const QString& text) = 0;
    // A passing note, such as a recording that ended on its own.
    virtual void toast(const QString& text) = 0;
    // Brings the main window forward.
    virtual void showMain() = 0;
    // Takes the main window off the screen, out of a recording that would show it; whether it
    // was on the screen. Off the screen once it returns.
    virtual bool putMainAway() = 0;
    // Shows the main window that was put away, where and as it was.
    virtual void bringMainBack() = 0;
    // Takes the main window out of full screen where the desktop would keep the bar beneath a
    // full-screen window (Wayland's tiling compositors do); whether it did.
    virtual bool leaveFullScreen() = 0;
    // Puts the main window that left full screen back into it.
    virtual void returnToFullScreen() = 0;
    // Whether the desktop shows Lumivid's tray icon, with its menu.
    virtual bool hasTray() const = 0;
};

}  // namespace lumivid
