#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "platform/pointer/stream_cursor.h"
#include "platform/screen/frame_buffer_pool.h"
#include "platform/screen/screen_source.h"
#include "platform/screen_cast/pipewire_stream.h"
#include "platform/screen_cast/screen_cast_stream.h"

namespace lumivid {

// Screen capture on Wayland: the stream the desktop shares through its ScreenCast portal, read
// with PipeWireStream and paced like the X11 capture. A compositor sends a picture only when the
// screen changed, so a capture thread of its own hands on, at each tick of the frame clock (frame
// k due at start + k / fps), the newest picture that came since the tick before, or else the last
// one again: at most one frame a tick, never a queue, and a still screen still fills the movie.
// A new picture keeps the time the compositor gave it.
//
// What is recorded is what the desktop shares: the target's kind and id are the portal's choice,
// not this source's, and the desktop decides whether this process's windows show. The area of a
// display (the target's area, the stream's crop, or both: their common part) is cut from the
// stream's pixels.
class PipeWireScreenSource final : public ScreenSource {
public:
    // The pointer from the stream's metadata, in the stream's pixels, whenever it moves or
    // shows or hides; on PipeWire's thread, never after stop() returns.
    using CursorHandler = std::function<void(const StreamCursor&)>;

    // Frames the receiver may hold before new ones are skipped (see X11ScreenSource::kPoolSize).
    static constexpr size_t kPoolSize = 10;
    // How long start() waits for the stream to run (PipeWire links it, the producer agrees on a
    // format), and then for its first picture.
    static constexpr double kStreamStartSeconds = 5.0;
    static constexpr double kFirstPictureSeconds = 1.0;

    // Takes the stream's PipeWire descriptor. The first start hands it to PipeWire, which closes
    // it when the capture stops (a source never started closes it itself). A connection serves
    // one capture: a source on the desktop's connection starts once, a source on the default
    // remote (-1) again after each stop.
    explicit PipeWireScreenSource(const ScreenCastStream& stream);
    ~PipeWireScreenSource() override;

    // Set before start().
    void setCursorHandler(CursorHandler onCursor);

    // Returns once the first picture has come, which gives the frame size unless the config
    // names one; for a stream that runs but has no picture to send (a still desktop), a moment
    // later, with the stream's size. Fails for an unsupported rate, an area outside the stream, a
    // stream PipeWire does not know or one that never starts, and on the desktop's connection
    // once it has been used.
    Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) override;
    void stop() override;
    QSize frameSize() const override;
    ScreenCaptureStats stats() const override;

private:
    void run(std::stop_token stop);
    // The picture as a frame of frameSize_: itself when it has that size, else fitted into a
    // buffer of our own. Null when every such buffer is held.
    std::optional<ScreenFrame> fitted(const ScreenFrame& picture);

    ScreenCastStream stream_;
    bool connectionUsed_ = false;  // the desktop's connection went to a capture
    CursorHandler onCursor_;
    ScreenCaptureConfig config_;
    FrameHandler onFrame_;
    ErrorHandler onError_;
    QSize frameSize_;
    std::unique_ptr<PipeWireStream> pipeWire_;
    std::shared_ptr<FrameBufferPool> fitPool_;
    std::optional<ScreenFrame> last_;  // capture thread: the frame delivered last, as delivered
    std::jthread thread_;

    // What PipeWire's thread hands to the capture thread.
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::optional<ScreenFrame> waiting_;  // the newest picture not yet delivered
    std::optional<Error> ended_;          // the stream's end, told once by the capture thread
    std::optional<QSize> agreedSize_;     // the stream's size, once the format is agreed

    mutable std::mutex statsMutex_;
    ScreenCaptureStats stats_;
    // The stream's own counts, as the capture thread last read them: its pictures dropped for
    // want of a buffer count as frames without one, the unreadable ones as failed grabs.
    PipeWireStreamStats streamStats_;
};

}  // namespace lumivid
