#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <QRect>

#include "platform/common/x11_connection.h"

namespace lumivid {

// Enters every page of `bytes` at `memory` in this process's page tables, as a read of each
// would: memory another process fills (a shared segment) is then read without page faults.
void mapPagesForReading(const void* memory, std::size_t bytes);

// Memory the X server writes pictures into: a MIT-SHM segment shared with the server where it
// offers one (no copy through the socket), plain memory otherwise. Reused from frame to frame.
//
// A shared segment is mapped into this process's page tables when it is made, every page of
// it: the first reader of a frame (the encoder's colour conversion) would otherwise take one
// page fault per 4 KB, two thousand for each 1080p buffer the first time it comes round, on the
// recording's most contended thread and during its first second.
class X11ImageBuffer {
public:
    // None when not even plain memory can be had.
    // The buffer keeps the connection open for as long as it lives, since frames may outlive
    // their capture. Without a connection it is plain memory that nothing grabs into, for
    // code that only passes buffers around.
    static std::unique_ptr<X11ImageBuffer> create(std::shared_ptr<X11Connection> x11, size_t bytes);
    ~X11ImageBuffer();
    X11ImageBuffer(const X11ImageBuffer&) = delete;
    X11ImageBuffer& operator=(const X11ImageBuffer&) = delete;
    X11ImageBuffer(X11ImageBuffer&&) = delete;
    X11ImageBuffer& operator=(X11ImageBuffer&&) = delete;

    uint8_t* data() const { return data_; }
    size_t capacity() const { return capacity_; }
    bool shared() const { return segment_ != 0; }

    // Fills the buffer with `rect` of `drawable` as 32-bit pixels, rows packed (width × 4
    // bytes). False when the server refuses (the drawable is gone, the rectangle is outside
    // it), the picture does not fit, or there is no connection.
    bool grab(xcb_drawable_t drawable, const QRect& rect);

private:
    X11ImageBuffer() = default;

    std::shared_ptr<X11Connection> x11_;
    uint8_t* data_ = nullptr;
    size_t capacity_ = 0;
    xcb_shm_seg_t segment_ = 0;
    std::unique_ptr<uint8_t[]> plain_;
};

}  // namespace lumivid
