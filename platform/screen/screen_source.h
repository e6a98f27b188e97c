#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QRect>
#include <QSize>

#include "core/common/error.h"
#include "platform/screen/screen_frame.h"

namespace lumivid {

// What a screen capture records.
struct CaptureTarget {
    enum class Kind { display, window };

    Kind kind = Kind::display;
    uint32_t id = 0;  // DisplayInfo::id or WindowInfo::id
    // Display only: the part of the display to record, in its pixels with the origin at the
    // display's top-left corner. Clipped to the display; none records the whole display.
    std::optional<QRect> area;

    bool operator==(const CaptureTarget&) const = default;
};

enum class OwnWindows { excluded, included };

struct ScreenCaptureConfig {
    CaptureTarget target;
    int fps = 60;  // 30 or 60; other values are refused
    // Display recordings leave this process's windows out (where the server has Composite).
    OwnWindows ownWindows = OwnWindows::excluded;
    // The size of every frame; none takes the source's size when capture starts. A window
    // that later changes size is fitted into it, keeping its proportions on black.
    std::optional<QSize> frameSize;
};

// Counts of one capture, for the log and the benchmarks.
struct ScreenCaptureStats {
    uint64_t delivered = 0;      // frames handed to the frame handler
    uint64_t late = 0;           // ticks skipped because the capture woke after the next one
    uint64_t withoutBuffer = 0;  // ticks skipped because the receiver held every buffer
    uint64_t failedGrabs = 0;    // grabs the server refused (a window gone, say)
    // Of the delivered, frames that repeat the one before: a compositor that sends pictures
    // only when something changed sends none while the screen is still.
    uint64_t repeated = 0;
};

// Frames of a display, an area of a display, or one window, on a capture thread of its own
// that is paced by an absolute-deadline clock. A late frame is skipped, never queued.
class ScreenSource {
public:
    // Both handlers run on the capture thread. The error handler is called at most once, when
    // capture ends on its own (the window closed, the server went away); no frame follows it.
    using FrameHandler = std::function<void(const ScreenFrame&)>;
    using ErrorHandler = std::function<void(const Error&)>;

    ScreenSource() = default;
    virtual ~ScreenSource();
    ScreenSource(const ScreenSource&) = delete;
    ScreenSource& operator=(const ScreenSource&) = delete;
    ScreenSource(ScreenSource&&) = delete;
    ScreenSource& operator=(ScreenSource&&) = delete;

    // Checks the target and starts the capture thread; returns once capture runs. Fails for
    // an unknown display or window, an unsupported rate, or when the server cannot be reached.
    // A source captures once: start it again only after stop().
    virtual Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) = 0;
    // Ends the capture and waits for its thread; no handler runs after it returns. Safe to
    // call when not started and more than once.
    virtual void stop() = 0;
    // The size every frame has; empty before start.
    virtual QSize frameSize() const = 0;
    virtual ScreenCaptureStats stats() const = 0;

    // Whether this process's windows show in display and area frames wherever they are on the
    // recorded display, whatever the config's `ownWindows` asks: a Wayland desktop shares its
    // screen as it composes it, and no program there can keep its own windows out.
    virtual bool showsOwnWindows() const { return false; }
    // After start, where the desktop chose what to share in its own dialog (which may pick
    // another display than the target's): where the display whose frames come lies, in the
    // displays' pixels (DisplayInfo::frame); every display it may be where the desktop's answer
    // leaves a doubt; empty where nothing could be told. Empty too for a window, and where the
    // target's display is the one recorded.
    virtual std::vector<QRect> sharedDisplays() const { return {}; }
    // Whether frames come as the screen shows them, so that an encoder with no room must drop
    // one rather than hold the source up; a source fed at its caller's pace (a test's) waits.
    virtual bool deliversInRealTime() const { return true; }
};

}  // namespace lumivid
