#include "platform/screen/frame_buffer_pool.h"

namespace lumivid {

std::shared_ptr<FrameBufferPool> FrameBufferPool::create() {
    return std::shared_ptr<FrameBufferPool>(new FrameBufferPool);
}

FrameBufferPool::~FrameBufferPool() = default;

void FrameBufferPool::add(std::unique_ptr<X11ImageBuffer> buffer) {
    if (!buffer) return;
    const std::lock_guard lock(mutex_);
    if (!closed_) home_.push_back(std::move(buffer));
}

std::shared_ptr<X11ImageBuffer> FrameBufferPool::take() {
    std::unique_ptr<X11ImageBuffer> buffer;
    {
        const std::lock_guard lock(mutex_);
        if (home_.empty()) return nullptr;
        buffer = std::move(home_.back());
        home_.pop_back();
    }
    // The loan holds the pool, so the buffer has somewhere to go however long it is kept.
    return {buffer.release(), [home = shared_from_this()](X11ImageBuffer* lent) { home->giveBack(lent); }};
}

void FrameBufferPool::giveBack(X11ImageBuffer* buffer) {
    // Declared before the lock: a buffer the closed pool does not keep is freed after the lock
    // is let go (detaching shared memory talks to the server).
    std::unique_ptr<X11ImageBuffer> returned(buffer);
    const std::lock_guard lock(mutex_);
    if (!closed_) home_.push_back(std::move(returned));
}

void FrameBufferPool::close() {
    std::vector<std::unique_ptr<X11ImageBuffer>> leaving;
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
        leaving.swap(home_);
    }
}

std::size_t FrameBufferPool::available() const {
    const std::lock_guard lock(mutex_);
    return home_.size();
}

}  // namespace lumivid
