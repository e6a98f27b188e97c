#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include <QPoint>

#include "platform/pointer/pointer_source.h"
#include "platform/pointer/stream_cursor.h"

namespace lumivid {

// On Wayland only the screen cast knows where the pointer is: the desktop tells it beside the
// stream's pictures. The screen source hands what it learns here and the pointer source takes
// it from here, whichever of the two starts first (the pointer does, during the countdown).
// Thread-safe; shared by both through a shared_ptr.
class StreamPointerRelay {
public:
    // A visible pointer in root-window pixels, or a hidden one (no position). Runs on the thread
    // that told the cursor (PipeWire's), under the relay's lock: it must not call the relay.
    using Listener = std::function<void(const std::optional<PointerSample>&)>;

    // --- The screen source's side ---
    // A capture runs with this pointer mode; `origin` is where the stream's top-left lies on the
    // root window (an area's crop leaves it alone: the cursor comes in whole-stream pixels).
    void begin(ScreenCastCursor mode, QPoint origin);
    // The pointer from the stream's metadata, in stream pixels. Ignored outside a capture.
    void tell(const StreamCursor& cursor);
    // The capture stopped: nothing is known any more.
    void end();

    // --- The pointer source's side ---
    // Replaces the listener; once it returns, the one before never runs again. Null removes it.
    void listen(Listener listener);
    // The mode of the capture that runs; none outside one.
    std::optional<ScreenCastCursor> cursorMode() const;
    // The pointer's last position in root pixels; none while hidden or unknown.
    std::optional<QPoint> position() const;

private:
    mutable std::mutex mutex_;
    std::optional<ScreenCastCursor> mode_;
    QPoint origin_;
    std::optional<QPoint> position_;
    Listener listener_;
};

}  // namespace lumivid
