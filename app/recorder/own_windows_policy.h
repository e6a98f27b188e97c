#pragma once

#include <QRect>
#include <QString>
#include <optional>
#include <vector>

#include "app/recorder/capture_source.h"
#include "platform/screen/source_provider.h"

namespace lumivid {

class RecordingPreparation;
struct RecorderServices;

// What steps aside on a desktop whose frames show our own windows (Wayland's): a display or an
// area is recorded with the main window and the bar put away (the bar stays where it is known
// to be off every display the desktop may be sharing), both come back when the recording ends,
// and the screen's frames are kept only from once they are off it. Before the first such
// recording the bar says how to stop without it. A toast meant for the main window waits while
// the window is away. A desktop that keeps our windows out of its frames (X11) changes nothing.
class OwnWindowsPolicy {
public:
    // A recording keeps no frame from before our windows left the screen: none whose picture the
    // compositor made less than this after the window system said they were hidden (the
    // compositor's delay in taking a window off), unless the frame comes so long after that the
    // desktop would have sent any newer picture by then (a still screen repeats its last one).
    // Measured on the tests' sway desk, drawn without a graphics processor, on a busy machine: a
    // picture made 11 ms before XWayland confirmed the windows hidden still showed them, none
    // made after did, and pictures reached the recorder 50 to 125 ms after they were made.
    static constexpr double kGoneSeconds = 0.15;
    static constexpr double kShownSeconds = 0.5;

    // `services` outlives the policy (both are the controller's).
    explicit OwnWindowsPolicy(const RecorderServices& services) : services_(services) {}

    // Whether a recording of `selection` would show our own windows wherever they are on its
    // display.
    bool showsOwnWindows(const std::optional<CaptureSource::Kind>& selection) const;
    // What the bar says before the first recording it may step aside for, how to stop without
    // it; empty once said. Which display is shared is chosen in the desktop's own dialog once
    // the recording starts, so before it any display may be, the bar's own among them.
    QString stopNote(const std::optional<CaptureSource::Kind>& selection) const;

    // Whether the main window or the bar is put away for the recording starting or under way.
    bool isMainAway() const { return mainAway_; }
    bool isBarAway() const { return barAway_; }

    // Record was pressed for `selection`: the main window goes now for a recording that would
    // show it, so that what the countdown stands over is what is recorded.
    void stepAsideFor(const std::optional<CaptureSource::Kind>& selection);
    // The recording is about to begin, its countdown hidden: the bar goes if it is on a
    // display the desktop may be sharing, and the screen's frames are kept from once our
    // windows are off it. `noteSeen`: the stop note was on the screen meanwhile, so it is said.
    void clearScreenFor(RecordingPreparation& preparation, bool noteSeen);
    // The windows put away come back, the bar showing that it saves when `saving`; a quit has
    // hidden every window for good, so they stay away then. A toast held back is told.
    void bringBack(bool quitting, bool saving);
    // A passing note for the main window; one put away hears it when it comes back.
    void toast(const QString& text);

private:
    // Whether the bar is on one of `displays`, or may be: where its place is not known, or no
    // display is.
    bool barOn(const std::vector<QRect>& displays) const;

    const RecorderServices& services_;
    // Put away for the recording starting or under way, which shows our windows.
    bool shown_ = false;
    bool mainAway_ = false;
    bool barAway_ = false;
    QString held_;  // told while the main window, where toasts show, was away
};

}  // namespace lumivid
