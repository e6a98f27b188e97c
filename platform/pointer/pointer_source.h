#pragma once

#include <functional>
#include <optional>
#include <string>

#include <QPoint>

#include "core/common/error.h"

namespace lumivid {

// Where the pointer was, in root-window pixels (origin top-left of the whole screen).
struct PointerSample {
    double hostTime = 0.0;
    QPoint position;

    bool operator==(const PointerSample&) const = default;
};

// What a source could not tell during the recording that is running, so the user hears once
// why the log lacks the pointer or its clicks. Words are for the permission sheet: why, what
// the user can do about it, and the command to type (each may be empty).
struct PointerLimits {
    bool noPositions = false;  // no pointer positions, hence no presses placed either
    bool noPresses = false;    // positions, but no button presses
    std::string pressesReason;
    std::string pressesWhatToDo;
    std::string pressesCommand;

    bool operator==(const PointerLimits&) const = default;
};

enum class PointerButton { left, right };

// A button going down anywhere on the screen, whichever program has the pointer.
struct PointerPress {
    double hostTime = 0.0;
    QPoint position;
    PointerButton button = PointerButton::left;
    // It went to a window of this very program (or the window manager's frame around one),
    // which a recording leaves out of its picture; false where the desktop cannot tell.
    bool onOwnWindow = false;

    bool operator==(const PointerPress&) const = default;
};

// The pointer 60 times a second (and once more after each move the system reports), and every
// left or right press, placed where the pointer was at the press's own time.
class PointerSource {
public:
    // Both run on the source's own sampler thread (a busy interface thread must not delay the
    // samples), one call at a time, samples in rising time. They must not call stop().
    using SampleHandler = std::function<void(const PointerSample&)>;
    using PressHandler = std::function<void(const PointerPress&)>;

    PointerSource() = default;
    virtual ~PointerSource();
    PointerSource(const PointerSource&) = delete;
    PointerSource& operator=(const PointerSource&) = delete;
    PointerSource(PointerSource&&) = delete;
    PointerSource& operator=(PointerSource&&) = delete;

    // Starts the sampler thread and listening for presses; a running source is restarted with
    // the new handlers. Any thread may start and stop a source, one at a time. Fails when the
    // server cannot be reached; a server without XInput 2 still samples, without presses.
    virtual Status start(SampleHandler onSample, PressHandler onPress) = 0;
    // Waits for the sampler thread: no handler runs after it returns. Safe when not started.
    virtual void stop() = 0;
    // The pointer's position now; none when the server cannot tell. Any thread.
    virtual std::optional<QPoint> position() = 0;
    // What this source could not tell during the recording that is running; known once the
    // screen capture runs (on Wayland the desktop's grant decides). Any thread.
    virtual PointerLimits limits() const { return {}; }
};

}  // namespace lumivid
