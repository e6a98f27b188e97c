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

// What a running source could not tell of the pointer, for the recorder to pass on to the user.
struct PointerLimits {
    // The desktop draws the pointer into the picture and gives no positions: the reel has no
    // pointer data and no automatic zooms.
    bool noPositions = false;
    // The mouse buttons can't be read from the input devices; the words are InputAccess's.
    bool noPresses = false;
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
    // What the running recording's source could not tell; nothing by default.
    virtual PointerLimits limits() const { return {}; }
};

}  // namespace lumivid
