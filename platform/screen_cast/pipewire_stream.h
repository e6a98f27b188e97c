#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QRect>
#include <QSize>

#include "core/common/error.h"
#include "platform/pointer/stream_cursor.h"
#include "platform/screen/screen_frame.h"

namespace lumivid {

// Counts of one stream's buffers, for the log and the screen source's stats.
struct PipeWireStreamStats {
    uint64_t pictures = 0;       // pictures handed to the frame handler
    uint64_t superseded = 0;     // pictures dropped unread because a newer one waited behind them
    uint64_t withoutBuffer = 0;  // pictures dropped because the receiver held every buffer
    uint64_t unreadable = 0;     // pictures in memory we cannot read, or wholly outside the crop
};

// One video stream of a PipeWire graph, consumed on PipeWire's own thread. Connects through a
// file descriptor (what the ScreenCast portal's OpenPipeWireRemote hands out) or to the user's
// default PipeWire, asks for the node `nodeId`, and takes its pictures in shared memory as
// BGRx, BGRA, RGBx or RGBA; each picture is copied out at once, as BGRA, into a small pool of
// reused buffers, so PipeWire gets its buffer back within the same cycle. When several pictures
// wait, only the newest is read: pictures are never queued here.
//
// DMA-BUF is not offered: reading a GPU buffer needs a GPU to import it into (EGL), which this
// code is not given and no test machine of ours has. Every desktop's portal falls back to shared
// memory for a consumer that offers no DMA-BUF modifiers.
class PipeWireStream {
public:
    // All run on PipeWire's thread, one at a time, never after the error handler, never after
    // stop() returns. They must not call stop().
    using FrameHandler = std::function<void(const ScreenFrame&)>;
    using CursorHandler = std::function<void(const StreamCursor&)>;
    using ErrorHandler = std::function<void(const Error&)>;
    using FormatHandler = std::function<void(QSize streamSize)>;
    struct Handlers {
        // Each new picture: the part of the stream the compositor marks as visible (a window's
        // crop) and, within it, `crop`. Its host time is its PipeWire time on the host clock.
        FrameHandler onFrame;
        // The pointer, whenever the stream's metadata tells a new place, before the picture of
        // the same buffer.
        CursorHandler onCursor;
        // Each time the producer and we agree on a format: the size of the stream's pictures,
        // before any crop.
        FormatHandler onFormat;
        // At most once, when the stream ends without our asking: the desktop stopped sharing,
        // the node went away, PipeWire went away.
        ErrorHandler onError;
    };

    // Buffers in the pool: as many as the screen source's receiver may hold (see
    // X11ScreenSource::kPoolSize), plus the one being filled.
    static constexpr size_t kPoolSize = 10;

    // Connects and asks for the node; returns once PipeWire knows the node, before the first
    // picture. `pipeWireFd` is taken over in every case (PipeWire closes it when the stream
    // ends; a failed open closes it); -1 connects to the default PipeWire of this session.
    // `crop` is in the stream's pixels. Fails when PipeWire cannot be reached or has no such node.
    static Result<std::unique_ptr<PipeWireStream>> open(int pipeWireFd, uint32_t nodeId, std::optional<QRect> crop,
                                                        Handlers handlers);
    ~PipeWireStream();
    PipeWireStream(const PipeWireStream&) = delete;
    PipeWireStream& operator=(const PipeWireStream&) = delete;
    PipeWireStream(PipeWireStream&&) = delete;
    PipeWireStream& operator=(PipeWireStream&&) = delete;

    // Ends the stream and PipeWire's thread: no handler runs after it returns. Safe twice.
    void stop();
    // The size of the stream's pictures as agreed with the producer, before any crop; empty
    // until then.
    QSize streamSize() const;
    PipeWireStreamStats stats() const;

    // Public only for PipeWire's C callbacks in the .cpp.
    struct Impl;

private:
    explicit PipeWireStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumivid
