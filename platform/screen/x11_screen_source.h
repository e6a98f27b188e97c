#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/common/x11_connection.h"
#include "platform/screen/composite_frame_builder.h"
#include "platform/screen/frame_buffer_pool.h"
#include "platform/screen/screen_source.h"
#include "platform/screen/x11_image_buffer.h"

namespace lumivid {

// Screen capture on X11: MIT-SHM grabs into a few reused buffers, on a thread of its own that
// sleeps to absolute deadlines (frame k is due at start + k / fps, so nothing drifts; a tick
// the thread wakes too late for is skipped). A window is read from its own Composite pixmap,
// so windows over it do not show; without Composite, from its place on the screen.
class X11ScreenSource final : public ScreenSource {
public:
    // Frames the receiver may hold at once before new ones are skipped: the recorder's encoder
    // queue (six waiting, one being encoded) holds frames without copying them, plus the one
    // being grabbed and two spare, so a full pool means a full queue, never a shortage of
    // buffers.
    static constexpr size_t kPoolSize = 10;

    X11ScreenSource();
    ~X11ScreenSource() override;

    Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) override;
    void stop() override;
    QSize frameSize() const override;
    ScreenCaptureStats stats() const override;

    // Whether this capture builds its frames without this process's windows.
    bool excludesOwnWindows() const { return builder_ != nullptr; }
    // Whether a window is read from its own pixmap (Composite) rather than the screen.
    bool readsWindowContents() const { return windowRedirected_; }

private:
    enum class Outcome { delivered, skipped, ended };

    void warmUp();
    void run(std::stop_token stop);
    Outcome captureOne(double hostTime, uint64_t sequence);
    bool grabInto(xcb_drawable_t drawable, const QRect& rect, X11ImageBuffer& buffer);
    bool ensureStaging(size_t bytes);
    void takeEvents();
    void end(const Error& error);

    std::shared_ptr<X11Connection> x11_;
    ScreenCaptureConfig config_;
    FrameHandler onFrame_;
    ErrorHandler onError_;
    QRect sourceRect_;  // display or area, root coordinates
    QSize frameSize_;
    bool windowRedirected_ = false;
    std::unique_ptr<CompositeFrameBuilder> builder_;
    std::shared_ptr<FrameBufferPool> pool_;
    std::unique_ptr<X11ImageBuffer> staging_;
    std::jthread thread_;

    mutable std::mutex statsMutex_;
    ScreenCaptureStats stats_;
};

}  // namespace lumivid
