#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/screen/x11_image_buffer.h"

namespace lumivid {

// The capture's picture buffers, lent out one frame at a time. A buffer comes back when the
// last copy of its loan is dropped, on whichever thread that happens, through this pool's lock:
// the next grab into it is then ordered after every read of the frame it held. Asking a shared
// pointer how many hold it would not give that order (the count is read without one).
//
// Made shared: every loan keeps the pool alive, so frames a receiver still holds can come home
// after the source that grabbed them has stopped.
class FrameBufferPool : public std::enable_shared_from_this<FrameBufferPool> {
public:
    static std::shared_ptr<FrameBufferPool> create();
    ~FrameBufferPool();
    FrameBufferPool(const FrameBufferPool&) = delete;
    FrameBufferPool& operator=(const FrameBufferPool&) = delete;
    FrameBufferPool(FrameBufferPool&&) = delete;
    FrameBufferPool& operator=(FrameBufferPool&&) = delete;

    // One more buffer to lend.
    void add(std::unique_ptr<X11ImageBuffer> buffer);
    // A buffer nobody holds, or null while every buffer is out.
    std::shared_ptr<X11ImageBuffer> take();
    // Frees the buffers at home; those out on loan are freed as they come back, not kept.
    void close();
    // Buffers at home now (a moment later it may differ).
    std::size_t available() const;

private:
    FrameBufferPool() = default;
    void giveBack(X11ImageBuffer* buffer);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<X11ImageBuffer>> home_;
    bool closed_ = false;
};

}  // namespace lumivid
