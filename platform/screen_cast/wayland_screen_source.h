#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QPoint>

#include "platform/pointer/stream_pointer_relay.h"
#include "platform/screen/screen_source.h"
#include "platform/screen_cast/screen_cast_portal.h"
#include "platform/screen_cast/shared_display_match.h"

class QThread;

namespace lumivid {

namespace handover {
class CallReceiver;
}  // namespace handover

class PipeWireScreenSource;

// Screen capture on a Wayland desktop: each recording asks the desktop through its screen-cast
// portal (whose chooser is the user's permission, skipped where the portal remembers the last
// choice), then reads the stream it grants with PipeWireScreenSource. The portal needs an event
// loop and start() runs on a worker without one, so the portal lives on a thread of this
// source's own for as long as the capture runs.
//
// The desktop decides what is shared: the display the user picks in its chooser is recorded,
// whichever the target named; the target's area is cut from it. A window target asks the chooser
// for a window instead, and records the one picked there, whatever the target's id. The pointer
// the stream tells beside its pictures goes to the relay for the Wayland pointer source: placed
// on the root window at the target display's top-left, or for a window left in the window
// stream's own pixels.
class WaylandScreenSource final : public ScreenSource {
public:
    // Where a display's top-left lies on the root window, in pixels; none for one not known.
    using DisplayOrigin = std::function<std::optional<QPoint>(uint32_t displayId)>;
    // The displays the desktop may share, as the desktop has them now.
    using Displays = std::function<std::vector<CastableDisplay>()>;

    struct Setup {
        // The bus, the restore-token store and the portal's patience (the chooser gets all the
        // time the user takes: stop() is how to give up on it).
        ScreenCastPortalSetup portal;
        std::shared_ptr<StreamPointerRelay> relay;  // may be null: the pointer goes nowhere
        DisplayOrigin displayOrigin;
        // Without it only a place the portal worked out tells which display is shared.
        Displays displays;
    };

    explicit WaylandScreenSource(Setup setup);
    ~WaylandScreenSource() override;

    // Waits for the desktop's chooser as long as the user takes; stop() from another thread ends
    // the wait (and takes the chooser off the screen). A no in the chooser fails with
    // ScreenCastCode::refused, a desktop that cannot share what was asked for (a window, on some)
    // with ScreenCastCode::unavailable. The error handler also hears the desktop ending the share
    // (once, whether the portal or the stream tells first).
    Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) override;
    // Any thread, also while start() waits for the chooser.
    void stop() override;
    QSize frameSize() const override;
    ScreenCaptureStats stats() const override;
    // The desktop composes what it shares: our windows on the recorded display are in its frames.
    bool showsOwnWindows() const override { return true; }
    // The display the desktop shares, matched to the displays listed by the size and place its
    // portal said (displaysTheStreamMayBe), or every one it may be: their places are in the
    // desktop's logical pixels, which are XWayland's root-window pixels too.
    std::vector<QRect> sharedDisplays() const override;

private:
    enum class Phase { idle, asking, starting, running, stopping };

    // Each is called with no lock held, by the thread that owns the phase.
    Result<ScreenCastGrant> askDesktop(const ScreenCastRequest& request);
    void closePortal();
    void tearDown();
    void report(const Error& error);

    Setup setup_;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::idle;
    bool cancelled_ = false;                         // stop() was asked while starting
    std::optional<Result<ScreenCastGrant>> answer_;  // the portal's word, from its thread
    QSize frameSize_;
    std::vector<QRect> sharedDisplays_;

    // The portal's thread and what lives on it.
    std::unique_ptr<QThread> portalThread_;
    handover::CallReceiver* portalContext_ = nullptr;  // lives on portalThread_
    std::unique_ptr<ScreenCastPortal> portal_;         // made, used and deleted on the portal's thread

    mutable std::mutex captureMutex_;  // the capture object, for stats() on any thread
    std::unique_ptr<PipeWireScreenSource> capture_;
    ScreenCaptureStats lastStats_;

    // Frames and the one error, never at the same time and nothing after the error.
    std::mutex deliveryMutex_;
    bool reported_ = false;
    FrameHandler onFrame_;
    ErrorHandler onError_;
};

}  // namespace lumivid
